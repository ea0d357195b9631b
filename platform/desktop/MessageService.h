#pragma once

#include <QString>
#include <deque>
#include <vector>

namespace db {
class Error;
}

// Every message box of the program goes through one service, so tests can read
// each title, icon and text and answer OK or Cancel.
class MessageService {
public:
    enum class Icon { Information, Exclamation, Critical, Question };
    enum class Buttons { Ok, OkCancel };
    enum class Answer { Ok, Cancel };

    virtual ~MessageService() = default;
    virtual Answer show(const QString& text, Buttons buttons, Icon icon, const QString& title) = 0;

    static MessageService& instance();
    // Installs a service (not owned); nullptr restores the one with real boxes.
    static void install(MessageService* service);

    // Notices and refusals: information icon, title "確認".
    static void notice(const QString& text);
    // Questions: OK and Cancel under "確認"; true unless Cancel was chosen.
    static bool confirm(const QString& text);
    // The common error form: "Error " + number + "：" + description under "エラー".
    static void error(int number, const QString& description);
    static void error(const db::Error& e);
    static QString errorText(int number, const QString& description);
};

// Shows real message boxes.
class QtMessageService : public MessageService {
public:
    Answer show(const QString& text, Buttons buttons, Icon icon, const QString& title) override;
};

// Records every box and answers from a queue (OK when the queue is empty).
class ScriptedMessageService : public MessageService {
public:
    struct Box {
        QString title;
        QString text;
        Icon icon;
        Buttons buttons;
        Answer answer;
    };

    ScriptedMessageService() { install(this); }
    ~ScriptedMessageService() override { install(nullptr); }

    Answer show(const QString& text, Buttons buttons, Icon icon, const QString& title) override;

    void answerNext(Answer answer) { m_answers.push_back(answer); }
    const std::vector<Box>& boxes() const { return m_boxes; }
    QStringList texts() const;
    void clear() { m_boxes.clear(); }

private:
    std::deque<Answer> m_answers;
    std::vector<Box> m_boxes;
};
