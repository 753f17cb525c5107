// The tree text loader: any bytes load or end with ETreeViewError, and a loaded tree
// written and loaded again gives the same text.
#include "platform/TextFiles.h"
#include "treelist/TreeList.h"

#include <QApplication>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_treetext";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    (void)app;
    static TTreeList* tree = new TTreeList;
    const QString text =
        zelvar::platform::decodeText(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    try {
        tree->loadTreeText(text);
    } catch (const ETreeViewError&) {
        return 0;
    }
    const QString written = tree->treeText();
    tree->loadTreeText(written);
    if (tree->treeText() != written) std::abort();
    return 0;
}
