#pragma once

// For test programs that link the parameter store (params, base, platform):
// header only, so the shared test support itself stays below them.

#include "base/globals.h"
#include "modalhook.h"
#include "params/parametermanager.h"
#include "params/systemparam.h"
#include "base/texttable.h"
#include "workdir.h"

#include <QStringList>

#include <optional>

// A working folder made by the setup tool and loaded as start-up loads it
// (shared locks, interface texts, the parameters published into the
// process-wide globals), with every modal box answered by `answer` and
// remembered in `prompts` instead of blocking. TearDown empties the globals
// again for the next test.
class LoadedParamsTest : public WorkDirTest
{
protected:
    void SetUp() override
    {
        WorkDirTest::SetUp();
        prepareWorkFolder();
        createSharedLocks();
        fillTextTable();
        ParameterManager *manager = ParameterManager::GetInstance();
        manager->Init();
        manager->publish();
        ModalHook::install([this](const QString &kind, const QString &text) {
            prompts << kind + QStringLiteral(": ") + text;
            return answer;
        });
    }

    void TearDown() override
    {
        ModalHook::clear();
        ParameterManager::GetInstance()->CloseDatabase();
        gpSystemParam = nullptr;
        gpSystemParamEdit = nullptr;
        Language = LangSimplifiedChinese;
        WorkDirTest::TearDown();
    }

    std::optional<int> answer = ModalHook::kAnswerOk;
    QStringList prompts;
};
