// Writes the pictures of the window for the README, offscreen:
//   QT_QPA_PLATFORM=offscreen tabulon-screenshot docs
// window.png: after "Create code" on the bundled sample; the caption names it.
// window-error.png: the message box after a failed read.
// window-filling.png: a large unit arriving in the pane, with its progress.
// window-unit-name.png: the note on a unit name that had to be changed.
// window-shortcuts.png: the tool tip of "Create code" with its keys.

#include "Main.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QToolTip>

#include <cstdio>

namespace {

// The offscreen platform draws no window frame, so the picture gets a plain
// title bar of its own that shows the caption.
QPixmap WithCaption(QWidget& Widget)
{
    const QPixmap Client = Widget.grab();
    const int Bar = 26;
    QPixmap Picture(Client.width(), Client.height() + Bar);
    Picture.fill(QColor(0xE8, 0xE8, 0xE8));
    QPainter Painter(&Picture);
    QFont Face = Widget.font();
    Face.setBold(true);
    Painter.setFont(Face);
    Painter.drawText(QRect(0, 0, Client.width(), Bar), Qt::AlignCenter, Widget.windowTitle());
    Painter.setPen(QColor(0xB0, 0xB0, 0xB0));
    Painter.drawLine(0, Bar - 1, Client.width(), Bar - 1);
    Painter.drawPixmap(0, Bar, Client);
    return Picture;
}

bool Save(QWidget& Widget, const QString& Path)
{
    QApplication::processEvents();
    if (WithCaption(Widget).save(Path))
        return true;
    std::fprintf(stderr, "tabulon-screenshot: cannot write %s\n", Path.toLocal8Bit().constData());
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication App(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tabulon-screenshot FOLDER\n");
        return 2;
    }
    const QDir Folder(QString::fromLocal8Bit(argv[1]));
    QString Failure;
    bool Ok = true;
    {
        TfrmMain frmMain;
        frmMain.ShowError = [&Failure](const QString& Message) { Failure = Message; };
        frmMain.show();
        frmMain.Button2->click();
        if (!Failure.isEmpty()) {
            std::fprintf(stderr, "tabulon-screenshot: %s\n", Failure.toLocal8Bit().constData());
            return 1;
        }
        Ok &= Save(frmMain, Folder.filePath(QStringLiteral("window.png")));

        // The tool tip of "Create code" with its keys, drawn over the window.
        QToolTip::showText(frmMain.Button2->mapToGlobal(QPoint(10, 30)), frmMain.Button2->toolTip(), frmMain.Button2);
        QApplication::processEvents();
        for (QWidget* Top : QApplication::topLevelWidgets()) {
            if (!Top->inherits("QTipLabel") || !Top->isVisible())
                continue;
            QPixmap Picture = WithCaption(frmMain);
            QPainter Painter(&Picture);
            Painter.drawPixmap(frmMain.mapFromGlobal(Top->pos()) + QPoint(0, 26), Top->grab());
            Painter.end();
            Ok &= Picture.save(Folder.filePath(QStringLiteral("window-shortcuts.png")));
        }
        QToolTip::hideText();

        frmMain.edPasFile->setText(QDir::homePath() + QStringLiteral("/Sales Report 2024.pas"));
        frmMain.Button2->click();
        Ok &= Save(frmMain, Folder.filePath(QStringLiteral("window-unit-name.png")));

        frmMain.edExcelfile->setText(QDir::homePath() + QStringLiteral("/Reports/missing.xls"));
        frmMain.Button2->click();
        auto Box = frmMain.ErrorBox(Failure);
        Box->show();
        Ok &= Save(*Box, Folder.filePath(QStringLiteral("window-error.png")));
    }
    {
        // A workbook of 100,000 numbers, caught in the middle of filling the pane.
        TfrmMain frmMain;
        frmMain.show();
        frmMain.edExcelfile->setText(QDir::homePath() + QStringLiteral("/Reports/Large.xls"));
        for (int Row = 0; Row < 10000; ++Row)
            for (int Col = 0; Col < 10; ++Col)
                frmMain.XLS.Sheets()[0].WriteNumber(Col, Row, 0, Row * 10 + Col + 0.5);
        frmMain.GenerateUnit();
        for (int Step = 0; Step < 3; ++Step)
            QApplication::processEvents();
        Ok &= Save(frmMain, Folder.filePath(QStringLiteral("window-filling.png")));
        frmMain.FinishFilling();
    }
    return Ok ? 0 : 1;
}
