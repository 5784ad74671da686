#pragma once
// One player of the main window: a MIDI sequencer or a wave-audio device that
// plays one file at a time, driven by the commands the players have always
// taken (Open, Play, Prev, Pause, Stop, Close). The back end makes them; tests
// use a recorder.

#include <QObject>
#include <QString>

#include <memory>

namespace audio
{

enum class Device {
    Sequencer, // MIDI
    WaveAudio, // WAV
};

class AudioPlayer : public QObject
{
    Q_OBJECT
  public:
    using QObject::QObject;
    ~AudioPlayer() override = default;

    // Any file open before is closed first. False when this file cannot be
    // played (missing, damaged, no device): the player stays silent until the
    // next open, and *error says why in words for the user.
    virtual bool open(Device device, const QString &path, QString *error) = 0;
    virtual void play() = 0;  // from where it stands: the start after open or prev
    virtual void prev() = 0;  // back to the start, not playing
    virtual void pause() = 0; // play goes on from here
    virtual void stop() = 0;  // as pause: play goes on from here
    virtual void close() = 0;

  signals:
    // The file played to its end. Not after stop, prev or close; always on
    // the thread the player belongs to, never the audio thread.
    void finished();
};

// An audio back end: the device and the players on it.
class AudioOutput
{
  public:
    virtual ~AudioOutput() = default;
    virtual std::unique_ptr<AudioPlayer> makePlayer() = 0;
    // Empty when the device works, else why there is no sound at all.
    virtual QString unavailable() const = 0;
};

} // namespace audio
