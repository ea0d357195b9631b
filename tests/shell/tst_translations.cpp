/*
 * Installs the Japanese translation through StandardTexts::installJapanese, then checks that Qt's
 * standard message box buttons and line edit context menu show Japanese labels, with OK kept as
 * written.
 */
#include "platform/desktop/StandardTexts.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

// Qt's own texts read Japanese once the translation is installed as the program
// installs it.
class TestTranslations : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Installed once for the whole test case; if it fails, the test functions do not run.
    void initTestCase() { QVERIFY(StandardTexts::installJapanese(*qApp)); }

    void messageBoxButtons_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("text");
        // "OK" is what Japanese programs write too.
        QTest::newRow("OK") << int(QMessageBox::Ok) << QStringLiteral("OK");
        QTest::newRow("Cancel") << int(QMessageBox::Cancel) << QStringLiteral("キャンセル");
    }
    void messageBoxButtons()
    {
        QFETCH(int, button);
        QFETCH(QString, text);
        // Both buttons are created on the same box so each data row only picks which one to read.
        QMessageBox box(QMessageBox::Information, QStringLiteral("確認"), QStringLiteral("x"),
                        QMessageBox::Ok | QMessageBox::Cancel);
        // The standard button enum travels through the table as int and is cast back here.
        QCOMPARE(box.button(QMessageBox::StandardButton(button))->text(), text);
    }

    void textBoxContextMenu()
    {
        QLineEdit edit;
        // createStandardContextMenu hands the menu to the caller, so unique_ptr deletes it.
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList texts;
        for (const QAction* action : menu->actions()) {
            // The shortcut follows a tab.
            if (!action->isSeparator())
                texts << action->text().section(QLatin1Char('\t'), 0, 0);
        }
        // Only presence is checked, not order or count; on failure the message lists every text
        // found, joined with |.
        for (const QString& expected :
             {QStringLiteral("元に戻す(&U)"), QStringLiteral("やり直す(&R)"),
              QStringLiteral("切り取り(&T)"), QStringLiteral("コピー(&C)"),
              QStringLiteral("貼り付け(&P)"), QStringLiteral("削除"),
              QStringLiteral("すべてを選択")})
            QVERIFY2(texts.contains(expected), qPrintable(texts.join(u'|')));
    }
};

// A full QApplication is needed because the test builds widgets.
QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
