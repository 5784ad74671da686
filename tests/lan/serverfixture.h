#pragma once
// The real server core listening on a free port of 127.0.0.1, with its paper
// and score table, in a temporary program folder.
#include "common/programfolder.h"
#include "server/core/examservice.h"
#include "server/core/paperconfig.h"
#include "server/core/scoretable.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class ServerFixture : public ::testing::Test
{
  protected:
    QTemporaryDir dir;
    ScoreTable table;
    PaperConfig paper;
    std::unique_ptr<ExamService> service;

    void SetUp() override
    {
        programfolder::setPath(dir.path());
        paper.words = {"LOCK", "NOSEL", "NOPAUSE", "FROMRAND", "NOBACKSPACE", "NOCHECKCODE", "NOMULTI"};
        paper.minutes = 5;
        service = std::make_unique<ExamService>(&table, &paper);
        QString error;
        ASSERT_TRUE(service->start(0, &error));
    }
    void TearDown() override { programfolder::clearOverride(); }
    QString port() const { return QString::number(service->serverPort()); }
};
