/*
 * Adapts ExamClient::deliverScore to the engine's ScoreSender, mapping each of its three outcomes
 * onto the matching engine value.
 */
#include "client/lan/core/examscoresender.h"

engine::ScoreSender::Delivery ExamScoreSender::sendScore(const lanmsg::Score &score, QString *error)
{
    switch (m_exam.deliverScore(score, error)) {
    case ExamClient::Delivery::Sent:
        return Delivery::Sent;
    case ExamClient::Delivery::Queued:
        return Delivery::Queued;
    case ExamClient::Delivery::Lost:
        break;
    }
    return Delivery::Lost;
}
