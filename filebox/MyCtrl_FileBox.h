#pragma once

#include "FoldkitExport.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <functional>

class DriveList;
class FileList;
class FolderList;
class FoldkitPropertyBag;
class QLineEdit;

// Chooser for one file: drive list, folder list, file list with a pattern, and a
// file name box. The host sets the folder (mn_Path) and the file name, lets the
// user browse, and reads both back; mn_Path always ends in a separator once set,
// so the file name goes right behind it.
class FOLDKIT_EXPORT MyCtrl_FileBox : public QWidget {
    Q_OBJECT
    // Property browsers show these texts.
    Q_CLASSINFO("Description.Font", "Font ｵﾌﾞｼﾞｪｸﾄを返します。")
    Q_CLASSINFO("Description.Refresh", "ｵﾌﾞｼﾞｪｸﾄを強制的に更新します。")
    Q_CLASSINFO("Description.Pattern",
                "実行時にｺﾝﾄﾛｰﾙに表示されるﾌｧｲﾙ名を示すﾊﾟﾀｰﾝを設定します。値の取得も可能です。")
    Q_CLASSINFO("Description.mn_Path",
                "ﾌｧｲﾙの場所。\r\n例：C:"
                "\\MyDoc：ドライブを指定する場合。\r\n　　MyDoc：カレント位置からの指定。\r\n参照す"
                "るときは、「C:\\MyDoc\\」のようになる。")
    Q_CLASSINFO("Description.mn_FileName", "ﾌｧｲﾙ名を設定または取得する。")
    Q_CLASSINFO("Description.mn_Find_Check", "所定の場所にﾌｧｲﾙが存在しているかチェックする。")
    Q_CLASSINFO("Description.BackColor",
                "ｵﾌﾞｼﾞｪｸﾄ内の文字やｸﾞﾗﾌｨｯｸの表示で使用する背景色を設定します。値の取得も可能です。")
    Q_CLASSINFO("Description.ForeColor",
                "ｵﾌﾞｼﾞｪｸﾄ内の文字やｸﾞﾗﾌｨｯｸの表示で使用する前景色を設定します。値の取得も可能です。")
    Q_CLASSINFO("Description.Change", "ｺﾝﾄﾛｰﾙの内容が変更されたときに発生します。")

    Q_PROPERTY(QFont Font READ Font WRITE setFontObject DESIGNABLE false STORED false)
    Q_PROPERTY(QString Pattern READ Pattern WRITE setPattern)
    Q_PROPERTY(QString mn_Path READ mn_Path WRITE setMn_Path)
    Q_PROPERTY(QString mn_FileName READ mn_FileName WRITE setMn_FileName)
    Q_PROPERTY(QColor BackColor READ BackColor WRITE setBackColor)
    Q_PROPERTY(QColor ForeColor READ ForeColor WRITE setForeColor)

public:
    using NoticeHandler =
        std::function<void(QWidget* parent, const QString& text, const QString& title)>;

    explicit MyCtrl_FileBox(QWidget* parent = nullptr);
    ~MyCtrl_FileBox() override;

    QFont Font() const;
    void setFontObject(const QFont& font);
    QString Pattern() const;
    void setPattern(const QString& pattern);
    QString mn_Path() const { return m_path; }
    void setMn_Path(const QString& path);
    QString mn_FileName() const { return m_fileName; }
    void setMn_FileName(const QString& name);
    QColor BackColor() const;
    void setBackColor(const QColor& color);
    QColor ForeColor() const;
    void setForeColor(const QColor& color);

    Q_INVOKABLE void Refresh();
    // True when stored path + stored file name is an existing file; never fails.
    Q_INVOKABLE bool mn_Find_Check() const;

    // Persistence through the container's bag.
    void initProperties();
    void readProperties(FoldkitPropertyBag& bag);
    void writeProperties(FoldkitPropertyBag& bag) const;
    // The same for hosts that reach the control by name only.
    Q_INVOKABLE QVariantMap propertyMap() const;
    Q_INVOKABLE void setPropertyMap(const QVariantMap& values);

    // Description text of a public member, as property browsers show it.
    static QString memberDescription(const QString& member);
    static QStringList memberNames();
    // The folder that holds the control library file.
    static QString libraryFolder();
    // A 32-bit colour as stored by the original forms: 0x00BBGGRR, or a system
    // colour 0x800000nn (5 window background, 8 window text).
    static QColor colorFromOle(quint32 value);
    static QColor defaultBackColor();
    static QColor defaultForeColor();
    // Takes every control's notices before anything else (tests); an empty handler
    // restores the default.
    static void setNoticeHandler(NoticeHandler handler);

    QSize sizeHint() const override;

Q_SIGNALS:
    // The text of the file name box changed; mn_FileName already holds it.
    void Change();
    // Tells the container that a property changed, by name.
    void propertyChanged(const QString& name);
    // A notice for the user. A host that connects to this shows it its own way;
    // otherwise the control shows a message box.
    void noticeRequested(const QString& text, const QString& title);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool applyPath(const QString& requested);
    void fallBackToLibraryFolder();
    void onDriveChanged();
    void onFolderChanged();
    void onFolderClicked();
    void onFileClicked(const QString& name);
    void onTextChanged(const QString& text);
    void layoutConstituents();
    void applyGeometry();
    QFont ambientFont() const;
    QList<QWidget*> constituentsForColor() const;
    void notice(const QString& text);

    DriveList* m_drive;
    FolderList* m_dir;
    FileList* m_file;
    QLineEdit* m_text;
    QString m_path;
    QString m_fileName;
    // Constituent geometry in twips, so repeated resizes do not drift by rounding.
    QRect m_driveTwips;
    QRect m_dirTwips;
    QRect m_fileTwips;
    QRect m_textTwips;
    int m_pathDepth = 0;
};
