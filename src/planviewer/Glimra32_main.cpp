// Entry point of Glimra32, the execution-plan viewer.
#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return 0;
}
