#pragma once
// Players that play nothing and write every command into one log, named by
// the player ("music", "right", "wrong", "end" in the order SoundBoard makes
// them) and, for Open, the file's name.

#include "client/audio/audioplayer.h"

#include <QFileInfo>
#include <QSet>
#include <QStringList>

namespace audiotest
{

class RecordingPlayer : public audio::AudioPlayer
{
  public:
    RecordingPlayer(QString name, QStringList &log, const QSet<QString> &broken)
        : m_name(std::move(name)), m_log(log), m_broken(broken)
    {
    }
    bool open(audio::Device, const QString &path, QString *error) override
    {
        const QString file = QFileInfo(path).fileName();
        m_log << m_name + QStringLiteral(" Open ") + file;
        if (!m_broken.contains(file))
            return true;
        *error = file + QStringLiteral(" 已损坏");
        return false;
    }
    void play() override { m_log << m_name + QStringLiteral(" Play"); }
    void prev() override { m_log << m_name + QStringLiteral(" Prev"); }
    void pause() override { m_log << m_name + QStringLiteral(" Pause"); }
    void stop() override { m_log << m_name + QStringLiteral(" Stop"); }
    void close() override { m_log << m_name + QStringLiteral(" Close"); }
    void playToTheEnd() { emit finished(); }

  private:
    QString m_name;
    QStringList &m_log;
    const QSet<QString> &m_broken;
};

class RecordingOutput : public audio::AudioOutput
{
  public:
    QStringList log;
    QSet<QString> broken; // file names whose open fails
    QString down;         // the device's problem, empty when it works
    QList<RecordingPlayer *> players;

    std::unique_ptr<audio::AudioPlayer> makePlayer() override
    {
        static const char *const names[] = {"music", "right", "wrong", "end"};
        auto p =
            std::make_unique<RecordingPlayer>(QString::fromLatin1(names[players.size() % 4]), log, broken);
        players << p.get();
        return p;
    }
    QString unavailable() const override { return down; }
};

} // namespace audiotest
