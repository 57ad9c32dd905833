#pragma once

#include "widgets/dialogs/dialogarea.h"
#include "modalhook.h"
#include "widgets/keypads/numberkeypad.h"
#include "base/texttable.h"
#include "widgets/widgethost.h"
#include "workdir.h"

#include <QApplication>
#include <QMutex>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

// The interface texts the widget kit reads, in the two languages the tests
// use. Set here so the tests do not depend on the full table.
inline void setKitTexts()
{
    struct Row {
        int row;
        const char *chinese;
        const char *english;
    };
    static const Row rows[] = {
        {121, "确定", "Confirm"},
        {125, "请输入密码！", "Password:"},
        {157, "退格", "BS"},
        {158, "大写", "Lower"},
        {159, "小写", "Capital"},
        {357, "密码错误，请重新输入！", "The password is wrong"},
        {441, "符号", "symbol"},
        {442, "字符", "character"},
    };
    for (const Row &r : rows) {
        TextTable[r.row * kLanguageCount + LangSimplifiedChinese] = QString::fromUtf8(r.chinese);
        TextTable[r.row * kLanguageCount + LangEnglish] = QString::fromUtf8(r.english);
    }
}

// Collects the Qt messages logged while it lives.
class LogCapture
{
public:
    LogCapture() { previous = qInstallMessageHandler(&LogCapture::handler); }
    ~LogCapture()
    {
        qInstallMessageHandler(previous);
        QMutexLocker lock(&mutex());
        lines().clear();
    }
    bool contains(const QString &text) const
    {
        QMutexLocker lock(&mutex());
        for (const QString &line : lines())
            if (line.contains(text))
                return true;
        return false;
    }

private:
    static void handler(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        QMutexLocker lock(&mutex());
        lines() << message;
    }
    static QStringList &lines()
    {
        static QStringList all;
        return all;
    }
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
    QtMessageHandler previous = nullptr;
};

// Each widget test gets its own working folder, a fresh host for the
// current edit and the user level, Chinese texts and the panel's dialog
// area, and no modal answers left over.
class WidgetTest : public WorkDirTest
{
protected:
    void SetUp() override
    {
        WorkDirTest::SetUp();
        qunsetenv("MOULD_AUTO_ANSWER");
        setKitTexts();
        Language = LangSimplifiedChinese;
        DialogAreaWidth = kDefaultDialogAreaWidth;
        DialogAreaHeight = kDefaultDialogAreaHeight;
        setWidgetHost(&host);
        ModalHook::clear();
    }
    void TearDown() override
    {
        ModalHook::clear();
        setWidgetHost(nullptr);
        gpNumKeyPad = nullptr;
        Language = LangSimplifiedChinese;
        WorkDirTest::TearDown();
    }

    // Shows a window and makes it the active one, so focus changes arrive.
    static void activate(QWidget *window)
    {
        window->show();
        QApplication::setActiveWindow(window);
        window->activateWindow();
    }

    PlainWidgetHost host;
};
