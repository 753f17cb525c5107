#pragma once
// TPrinterSetup: the page set-up that printing and its preview apply to the printer
// (orientation, page margins and the distances of header and footer from the page
// edge, in millimetres). Its properties are what the property store keeps under
// "PrinterSetup".
#include <QObject>

class QPrinter;

class TPrinterSetup : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Orientation MEMBER Orientation)
    Q_PROPERTY(double LeftMargin MEMBER LeftMargin)
    Q_PROPERTY(double TopMargin MEMBER TopMargin)
    Q_PROPERTY(double RightMargin MEMBER RightMargin)
    Q_PROPERTY(double BottomMargin MEMBER BottomMargin)
    Q_PROPERTY(double HeaderMargin MEMBER HeaderMargin)
    Q_PROPERTY(double FooterMargin MEMBER FooterMargin)
public:
    explicit TPrinterSetup(QObject* parent = nullptr) : QObject(parent) {}

    // Takes the printer's orientation (1 landscape, 0 portrait) and page margins.
    void ReadPrinter(const QPrinter& printer);

    int Orientation = 0;
    double LeftMargin = 20;
    double TopMargin = 20;
    double RightMargin = 20;
    double BottomMargin = 20;
    double HeaderMargin = 10;
    double FooterMargin = 10;
};
