/*
 * Routes every message box through one replaceable service. instance() returns the installed
 * service, or a function-local QtMessageService while none is installed. The static helpers
 * notice, confirm and error fix each box's buttons, icon and title and then call show on it.
 * QtMessageService runs a real modal box over the active window; ScriptedMessageService records
 * each box and takes answers to OK/Cancel boxes from its queue.
 */
#include "platform/desktop/MessageService.h"

#include "platform/db/DbError.h"

#include <QApplication>
#include <QMessageBox>
#include <QStringList>

namespace {
// Not owned; install(nullptr) puts the real service back.
MessageService* installed = nullptr;
}

MessageService& MessageService::instance()
{
    static QtMessageService real;
    return installed ? *installed : real;
}

void MessageService::install(MessageService* service)
{
    installed = service;
}

void MessageService::notice(const QString& text)
{
    instance().show(text, Buttons::Ok, Icon::Information, QStringLiteral("確認"));
}

bool MessageService::confirm(const QString& text)
{
    // The answer is compared with Cancel, so any other answer counts as yes.
    return instance().show(text, Buttons::OkCancel, Icon::Information, QStringLiteral("確認")) !=
           Answer::Cancel;
}

QString MessageService::errorText(int number, const QString& description)
{
    // For example errorText(3021, "No record") gives "Error 3021：No record", with the full-width
    // colon.
    return QStringLiteral("Error ") + QString::number(number) + QStringLiteral("：") + description;
}

void MessageService::error(int number, const QString& description)
{
    instance().show(errorText(number, description), Buttons::Ok, Icon::Exclamation,
                    QStringLiteral("エラー"));
}

void MessageService::error(const db::Error& e)
{
    error(e.number(), e.description());
}

MessageService::Answer QtMessageService::show(const QString& text, Buttons buttons, Icon icon,
                                              const QString& title)
{
    // The active window becomes the parent, so the box sits over it; with no active window the box
    // has no parent.
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(title);
    box.setText(text);
    switch (icon) {
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    if (buttons == Buttons::OkCancel)
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    else
        box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    // Closing the box counts as Cancel where there is one.
    box.setEscapeButton(buttons == Buttons::OkCancel ? QMessageBox::Cancel : QMessageBox::Ok);
    // exec returns the pressed standard button; anything other than Cancel, including an escape on
    // an OK-only box, maps to Ok.
    return box.exec() == QMessageBox::Cancel ? Answer::Cancel : Answer::Ok;
}

MessageService::Answer ScriptedMessageService::show(const QString& text, Buttons buttons, Icon icon,
                                                    const QString& title)
{
    Answer answer = Answer::Ok;
    // OK-only boxes never take a queued answer, so notices shown between questions do not use up
    // the answers meant for those questions.
    if (buttons == Buttons::OkCancel && !m_answers.empty()) {
        answer = m_answers.front();
        m_answers.pop_front();
    }
    m_boxes.push_back({title, text, icon, buttons, answer});
    return answer;
}

QStringList ScriptedMessageService::texts() const
{
    QStringList result;
    // The texts come in the order the boxes were shown.
    for (const Box& box : m_boxes)
        result << box.text;
    return result;
}
