#pragma once
// The exam connection as the practice engine's score sender: a finished LAN
// test's result goes out, waits for the reconnect, or is lost.

#include "client/engine/ports.h"
#include "client/lan/core/examclient.h"

class ExamScoreSender : public engine::ScoreSender
{
  public:
    explicit ExamScoreSender(ExamClient &exam) : m_exam(exam) {}
    Delivery sendScore(const lanmsg::Score &score, QString *error) override;

  private:
    ExamClient &m_exam;
};
