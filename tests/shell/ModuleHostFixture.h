#pragma once
// A main window over a temporary program folder whose BIN and PLUGINS folders hold
// copies of the test modules (each copy a library image of its own), with the
// module hosts installed and the modules' calls recorded in a log file.
#include "MainFormFixture.h"

#include "shell/ActionHost.h"
#include "shell/HostCallbacks.h"
#include "shell/PlugInHost.h"

#include <QFile>
#include <QLibrary>

namespace zelvar::test {

class ModuleHostFixture : public MainFormFixture {
protected:
    // The main window is made by start(), once the modules are in place.
    void SetUp() override
    {
        preparePackEnvironment();
        qputenv("ZELVAR_TEST_MODULE_LOG", QFile::encodeName(tmp.file("calls.log")));
        QDir().mkpath(tmp.file("prog"));
    }
    void TearDown() override
    {
        MainFormFixture::TearDown();
        qunsetenv("ZELVAR_TEST_MODULE_LOG");
    }

    void start()
    {
        shell::mainWindowHooks() = {};
        shell::applicationEnd() = [] {};
        EventLogLines.clear();
        shell::initializeMainUnit(tmp.file("prog/Telo32"), {tmp.file("prog/Telo32")});
        shell::installModuleHosts();
        process = std::make_unique<shell::MainProcess>();
    }

    // Copies a built test module (action_full, plugin_noquery, ...) to the program
    // folder's sub-folder under the file name, with its settings lines; the path.
    QString addModule(const QString& variant, const QString& folder, const QString& fileName,
                      const QStringList& settings = {})
    {
        QDir().mkpath(tmp.file("prog/" + folder));
        const QString path = tmp.file("prog/" + folder + "/" + fileName);
        EXPECT_TRUE(QFile::copy(QStringLiteral(ZELVAR_TEST_MODULE_DIR "/") + variant + ".so", path))
            << variant.toStdString();
        QFile cfg(path + ".cfg");
        EXPECT_TRUE(cfg.open(QIODevice::WriteOnly));
        cfg.write(settings.join('\n').toUtf8() + "\n");
        return path;
    }
    void writeFile(const QString& relative, const QByteArray& bytes)
    {
        QFile f(tmp.file(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // The recorded calls, "<file> <call>", oldest first; those of one file without the
    // file name when given.
    QStringList calls(const QString& file = QString()) const
    {
        QFile f(tmp.file("calls.log"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList all = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        if (file.isEmpty()) return all;
        QStringList mine;
        for (const QString& line : all)
            if (line.startsWith(file + ' ')) mine << line.mid(file.size() + 1);
        return mine;
    }
    // The calls without the callback registrations.
    QStringList events(const QString& file = QString()) const
    {
        QStringList out;
        for (const QString& line : calls(file))
            if (!line.contains(QLatin1String("RegisterCallback"))) out << line;
        return out;
    }
    void clearCalls() { QFile::remove(tmp.file("calls.log")); }

    // The host function that a loaded module received for the id.
    template <typename F> F callbackOf(const QString& path, int id)
    {
        QLibrary lib(path);
        auto get = reinterpret_cast<THostCallback (*)(int32_t)>(lib.resolve("TestCallback"));
        EXPECT_TRUE(get) << path.toStdString();
        return get ? reinterpret_cast<F>(get(id)) : nullptr;
    }

    // Runs the events posted so far (the activation's deferred work).
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
};

inline QString text16(const char16_t* text)
{
    return text ? QString::fromUtf16(text) : QStringLiteral("<null>");
}

} // namespace zelvar::test
