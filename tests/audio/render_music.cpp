// Renders a MIDI file as the client plays it (SDL2_mixer, FluidSynth, the
// same soundfont) into raw 16-bit stereo samples at 44.1 kHz, through SDL's
// disk driver as fast as the machine goes: a piece becomes something sox can
// measure without anyone listening.
//
//     render_music PIECE.mid OUT.raw
#include "client/audio/sdl/sdlaudio.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: render_music PIECE.mid OUT.raw\n");
        return 2;
    }
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILE", argv[2]);
    qputenv("SDL_DISKAUDIODELAY", "0");
    QCoreApplication app(argc, argv);
    audio::SdlAudio output;
    if (!output.unavailable().isEmpty()) {
        std::fprintf(stderr, "render_music: no audio output\n");
        return 1;
    }
    auto piece = output.makePlayer();
    QString error;
    if (!piece->open(audio::Device::Sequencer, QString::fromLocal8Bit(argv[1]), &error)) {
        std::fprintf(stderr, "render_music: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    QObject::connect(piece.get(), &audio::AudioPlayer::finished, &app, [] { QCoreApplication::exit(0); });
    QTimer::singleShot(60000, &app, [] { QCoreApplication::exit(1); });
    piece->play();
    return app.exec();
}
