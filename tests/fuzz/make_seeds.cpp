// Writes the fuzzers' seed corpus: real messages built by the LAN builders and
// real files of a program folder, so every run starts from inputs the
// programs meet, up to 64 KiB (a paper of 30,000 characters).
//
//   make_seeds PROGRAM_FOLDER CORPUS_DIR
//
// PROGRAM_FOLDER is what scripts/build-data writes (articles, code lists,
// options.cfg). Each target's folder is emptied and written again; the same
// program folder gives the same bytes.
#include "client/options/optionsfile.h"
#include "common/gbk.h"
#include "common/lanmsg.h"
#include "common/programfolder.h"
#include "common/rankrecord.h"
#include "server/core/paperconfig.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace
{

// seed() refuses anything larger, and the 64 KiB article and code-list seeds are cut to this size.
constexpr qsizetype kMaxSeed = 64 * 1024;
constexpr qsizetype kBigPaperChars = 30000;

// Set once in main before any startTarget or seed; every seed path is built under it.
QString gCorpus;

// Every failure ends the whole run with exit code 1 and a message on stderr.
[[noreturn]] void fail(const QString &why)
{
    std::fprintf(stderr, "make_seeds: %s\n", why.toLocal8Bit().constData());
    std::exit(1);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read ") + path);
    return f.readAll();
}

// Removes the target folder and makes it again, so seeds left by an earlier run vanish. It must
// come before the first seed() for that target.
void startTarget(const QString &target)
{
    QDir dir(gCorpus + u'/' + target);
    if (dir.exists() && !dir.removeRecursively())
        fail(QStringLiteral("cannot empty ") + dir.path());
    if (!QDir().mkpath(dir.path()))
        fail(QStringLiteral("cannot make ") + dir.path());
}

// An oversized seed stops the run rather than being cut. A short write fails the run too.
void seed(const QString &target, const QString &name, const QByteArray &bytes)
{
    if (bytes.size() > kMaxSeed)
        fail(name + QStringLiteral(" is over 64 KiB"));
    QFile f(gCorpus + u'/' + target + u'/' + name);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        fail(QStringLiteral("cannot write ") + f.fileName());
}

// The longest start of bytes, at most limit, that ends at a line end.
QByteArray wholeLines(const QByteArray &bytes, qsizetype limit)
{
    if (bytes.size() <= limit)
        return bytes;
    // The search starts at limit - 1, so the kept part, its '\n' included, is at most limit bytes.
    // Example: limit 10 with '\n' at 4 and 12 keeps the first 5 bytes. With no '\n' before the
    // limit the result is empty.
    const qsizetype end = bytes.lastIndexOf('\n', limit - 1);
    return end < 0 ? QByteArray() : bytes.first(end + 1);
}

QByteArray withPrefix(QByteArrayView prefix, const QByteArray &bytes)
{
    return prefix.toByteArray() + bytes;
}

QByteArray wireText(const QString &text)
{
    return gbk::encode(text);
}

// What the server sends for one GETPAPER: the header, then every piece.
QByteArray paperTransfer(qint16 minutes, const lanmsg::PaperWords &words, const QString &text)
{
    // The header goes first, then each piece from cutPaper, each encoded to GBK on its own and
    // appended in order.
    QByteArray out = wireText(lanmsg::buildPaperHeader(minutes, words));
    for (const QString &piece : lanmsg::cutPaper(text))
        out += wireText(piece);
    return out;
}

QByteArray loginOk(const QString &clientVersion, const lanmsg::PaperWords &words)
{
    // The greeting depends on both the client's and the server's version, so the "9.5" and "10.1"
    // seeds carry different LOGINOK text.
    const QString server = QString::fromLatin1(lanmsg::kVersion);
    return wireText(
        lanmsg::build(lanmsg::LoginOk{server, lanmsg::loginGreeting(clientVersion, server), words}));
}

lanmsg::PaperWords wordsFor(bool checked)
{
    // Holds one word per flag, checked or unchecked. The return fills the six PaperWords members
    // from w[0] to w[5] in the struct's member order, so FlagCount must be at least 6.
    std::array<QString, PaperConfig::FlagCount> w;
    for (int f = 0; f < PaperConfig::FlagCount; ++f)
        w[size_t(f)] = checked ? PaperConfig::checkedWord(PaperConfig::Flag(f))
                               : PaperConfig::uncheckedWord(PaperConfig::Flag(f));
    return {w[0], w[1], w[2], w[3], w[4], w[5]};
}

struct Articles {
    QStringList names;       // sorted
    QList<QByteArray> bytes; // as stored (GBK, CR LF)
    QList<QString> papers;   // each as the server loads it for a paper
};

// Files are sorted by name, and fewer than three is fatal: later seeds index articles 0 to 2.
// bytes keeps the raw file, while papers holds the text after readPaperFile and clean.
Articles readArticles(const QString &home)
{
    Articles a;
    const QDir files(home + QStringLiteral("/Files"));
    a.names = files.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    if (a.names.size() < 3)
        fail(QStringLiteral("no articles in ") + files.path());
    for (const QString &name : a.names) {
        a.bytes << readFile(files.filePath(name));
        QString raw;
        if (!PaperConfig::readPaperFile(files.filePath(name), &raw))
            fail(QStringLiteral("cannot read ") + name);
        a.papers << PaperConfig::clean(raw);
    }
    return a;
}

QString bigPaper(const Articles &a)
{
    QString text;
    // Cycles through the papers until at least 30,000 characters are gathered, then cuts to
    // exactly that many.
    for (qsizetype i = 0; text.size() < kBigPaperChars; ++i)
        text += a.papers[i % a.papers.size()];
    return text.left(kBigPaperChars);
}

void lanSeeds(const Articles &a)
{
    const QString big = bigPaper(a);
    const QString small = a.papers[0];
    const lanmsg::PaperWords open = wordsFor(false), locked = wordsFor(true);

    // The client's intake: two bytes of read plan, then what the server sends.
    const struct {
        const char *name;
        // For paperintake these two bytes are the Chunks seed: "\x0F" has low bits 15, so reads go
        // up to 32768 bytes. For replyframer the same two bytes are the scaled split points.
        QByteArrayView plan;
        QByteArray stream;
    } streams[] = {
        {"login-paper", "\x08\x2A", loginOk(QStringLiteral("10.1"), open) + paperTransfer(10, open, small)},
        {"login-bigpaper", "\x0F\x11",
         loginOk(QStringLiteral("10.1"), locked) + paperTransfer(30, locked, big)},
        {"not-prepared", "\x03\x01", loginOk(QStringLiteral("10.1"), {}) + paperTransfer(0, {}, QString())},
        {"old-client-two-papers", "\x0A\x77",
         loginOk(QStringLiteral("9.5"), open) + paperTransfer(5, open, a.papers[1]) +
             paperTransfer(15, locked, a.papers[2])},
    };
    // The same four streams seed both targets, which read the first two bytes differently.
    for (const QString &target : {QStringLiteral("replyframer"), QStringLiteral("paperintake")}) {
        startTarget(target);
        for (const auto &s : streams)
            seed(target, QString::fromLatin1(s.name), withPrefix(s.plan, s.stream));
    }

    // Whole messages of both directions, and the client's buffer of a paper.
    startTarget(QStringLiteral("lanmsg"));
    // The fourth field is left empty.
    const lanmsg::Login login{
        QStringLiteral("20240101"), QStringLiteral("王小明"), QString::fromLatin1(lanmsg::kVersion), {}};
    // The score reuses the login's admission and name, so it belongs to the same pupil.
    const lanmsg::Score score{QStringLiteral("试卷"),    login.admission,       login.name,
                              QStringLiteral("9分58秒"), QStringLiteral("512"), QStringLiteral("7"),
                              QStringLiteral("98.65%"),  QStringLiteral("52"),  QStringLiteral("86.5")};
    const struct {
        const char *name;
        QByteArray bytes;
    } messages[] = {
        {"login", wireText(lanmsg::build(login))},
        {"score", wireText(lanmsg::build(score))},
        {"quit", wireText(lanmsg::build(lanmsg::Quit{login.admission}))},
        {"getpaper", wireText(lanmsg::buildGetPaper())},
        {"loginok-low", loginOk(QStringLiteral("9.5"), locked)},
        {"paper", paperTransfer(10, open, small)},
        {"paper-big", paperTransfer(30, locked, big)},
        {"paper-none", paperTransfer(0, {}, QString())},
    };
    for (const auto &m : messages)
        seed(QStringLiteral("lanmsg"), QString::fromLatin1(m.name), m.bytes);

    // The server's framer: one byte of split point, then a pupil's session.
    startTarget(QStringLiteral("lanframer"));
    // One pupil's whole session in order: LOGIN, GETPAPER, three CONTINUEs, the score and QUIT.
    // "\x31" is the split byte.
    QByteArray session = wireText(lanmsg::build(login)) + wireText(lanmsg::buildGetPaper());
    for (int i = 0; i < 3; ++i)
        session += wireText(lanmsg::buildContinue());
    session += wireText(lanmsg::build(score)) + wireText(lanmsg::build(lanmsg::Quit{login.admission}));
    seed(QStringLiteral("lanframer"), QStringLiteral("session"), withPrefix("\x31", session));
    QByteArray classroom;
    // Admission numbers are padded to two digits, so pupil 7 gets "20240107".
    for (int pupil = 1; pupil <= 40; ++pupil) {
        lanmsg::Score s = score;
        s.admission = QStringLiteral("202401%1").arg(pupil, 2, 10, QLatin1Char('0'));
        s.name = QStringLiteral("考生%1").arg(pupil);
        classroom += wireText(lanmsg::build(lanmsg::Login{s.admission, s.name, login.clientVersion, {}})) +
                     wireText(lanmsg::build(s));
    }
    seed(QStringLiteral("lanframer"), QStringLiteral("classroom"), withPrefix("\xC8", classroom));

    // The GBK decoder: one byte of split point, then an article and a paper transfer.
    startTarget(QStringLiteral("gbk"));
    seed(QStringLiteral("gbk"), QStringLiteral("article"), withPrefix("\x2B", a.bytes[0]));
    seed(QStringLiteral("gbk"), QStringLiteral("paper-big"),
         withPrefix("\x80", paperTransfer(30, locked, big)));
}

void fileSeeds(const QString &home, const Articles &a)
{
    // Articles and paper files as a teacher picks them, one of 64 KiB.
    startTarget(QStringLiteral("articlepaper"));
    for (qsizetype i = 0; i < 3; ++i)
        seed(QStringLiteral("articlepaper"), QStringLiteral("article%1.txt").arg(i + 1), a.bytes[i]);
    QByteArray many;
    // Repeats the article files until at least 64 KiB, then wholeLines cuts back to the last line
    // end within kMaxSeed.
    for (qsizetype i = 0; many.size() < kMaxSeed; ++i)
        many += a.bytes[i % a.bytes.size()];
    seed(QStringLiteral("articlepaper"), QStringLiteral("articles-64k.txt"), wholeLines(many, kMaxSeed));
    // A paper kept as comma-separated lines, some pieces quoted, LF line ends.
    QString csv;
    const QString article = gbk::decode(a.bytes[1]);
    // Lines are split on CR LF with empty lines dropped, and each line on the full-width comma.
    // Even-indexed pieces are quoted. "甲，乙，丙" becomes "\"甲\" , 乙 , \"丙\"" with an LF ending.
    const QStringList lines = article.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QStringList pieces = lines[i].split(QStringLiteral("，"));
        for (qsizetype p = 0; p < pieces.size(); p += 2)
            pieces[p] = u'"' + pieces[p] + u'"';
        csv += pieces.join(QStringLiteral(" , ")) + u'\n';
    }
    seed(QStringLiteral("articlepaper"), QStringLiteral("paper.csv"), gbk::encode(csv));

    // The code lists as shipped: their first 64 KiB, and their first lines.
    startTarget(QStringLiteral("codehint"));
    // Each code list gives two seeds: a large one and a short one, both ending at a line end.
    for (const char *list : {"winpy.db", "winwb.db"}) {
        const QByteArray bytes = readFile(home + u'/' + QString::fromLatin1(list));
        seed(QStringLiteral("codehint"), QString::fromLatin1(list) + QStringLiteral("-64k"),
             wholeLines(bytes, kMaxSeed));
        seed(QStringLiteral("codehint"), QString::fromLatin1(list) + QStringLiteral("-2k"),
             wholeLines(bytes, 2048));
    }

    // options.cfg as shipped and after the settings dialog chose "小".
    const QByteArray shipped = readFile(home + QStringLiteral("/options.cfg"));
    startTarget(QStringLiteral("options"));
    seed(QStringLiteral("options"), QStringLiteral("options.cfg"), shipped);
    // Points the program folder at a temporary directory, so options::write and
    // PaperConfig::confirm change copies, not the files in PROGRAM_FOLDER. The shipped options.cfg
    // is copied there first, so the writes edit it.
    QTemporaryDir scratch;
    programfolder::setPath(scratch.path());
    {
        QFile f(programfolder::file(QString::fromLatin1(options::kFile)));
        if (!f.open(QIODevice::WriteOnly) || f.write(shipped) != shipped.size())
            fail(QStringLiteral("cannot write ") + f.fileName());
    }
    options::write(options::key::fontsize, QStringLiteral("小"));
    options::write(options::key::textsize, QStringLiteral("12"));
    options::write(options::key::notesum, QStringLiteral("38"));
    options::write(options::key::notegap, QStringLiteral("240"));
    options::write(options::key::notewidth, QStringLiteral("249"));
    options::write(options::key::music, QStringLiteral("欢乐颂.mid"));
    // Read back after all six writes, so the seed shows the file as options::write leaves it.
    seed(QStringLiteral("options"), QStringLiteral("options-small.cfg"),
         readFile(programfolder::file(QString::fromLatin1(options::kFile))));

    // The INI reader: options.cfg, and svr.cfg once a paper was confirmed.
    startTarget(QStringLiteral("ini"));
    seed(QStringLiteral("ini"), QStringLiteral("options.cfg"), shipped);
    {
        // svr.cfg is copied into the scratch folder before confirm, which then rewrites it.
        QFile f(programfolder::file(QString::fromLatin1(PaperConfig::kFile)));
        const QByteArray svr = readFile(home + QStringLiteral("/svr.cfg"));
        if (!f.open(QIODevice::WriteOnly) || f.write(svr) != svr.size())
            fail(QStringLiteral("cannot write ") + f.fileName());
    }
    PaperConfig paper;
    PaperConfig::DialogState dialog;
    dialog.paper = a.papers[0];
    dialog.time = QStringLiteral("15");
    // The dialog picks the first article as the paper, 15 minutes, and the Lock and Multi flags.
    dialog.checked[PaperConfig::Lock] = dialog.checked[PaperConfig::Multi] = true;
    paper.confirm(dialog);
    seed(QStringLiteral("ini"), QStringLiteral("svr.cfg"),
         readFile(programfolder::file(QString::fromLatin1(PaperConfig::kFile))));
}

// Rank records as the client encodes them: Chinese and ASCII names, an empty location.
void rankSeeds()
{
    startTarget(QStringLiteral("rankrecord"));
    // A fixed seed makes the random separator letters the same on every run. The one generator
    // carries on through all three encodes.
    QRandomGenerator random(3);
    rank::RankRecord r;
    r.userName = QStringLiteral("张三");
    r.score = QStringLiteral("85.5");
    r.endTime = QStringLiteral("2026/5/4 9:05:03");
    r.systemUser = QStringLiteral("pupil");
    r.localIp = QStringLiteral("10.1.2.3");
    r.computerName = QStringLiteral("PC-01");
    r.location = QStringLiteral("青禾一中");
    r.fileId = QStringLiteral("qh-autumn");
    r.rightCount = QStringLiteral("300");
    r.wrongCount = QStringLiteral("20");
    r.accuracy = QStringLiteral("94%");
    r.speed = QStringLiteral("32");
    r.elapsed = QStringLiteral("10分00秒");
    r.deleteCount = QStringLiteral("0");
    // Converted with toLatin1, the same way fuzz_rankrecord turns its input back into text with
    // fromLatin1.
    seed(QStringLiteral("rankrecord"), QStringLiteral("record"), rank::encode(r, random).toLatin1());
    r.userName = QStringLiteral("Li Lei");
    // The second record has an ASCII name and an empty location.
    r.location.clear();
    seed(QStringLiteral("rankrecord"), QStringLiteral("ascii"), rank::encode(r, random).toLatin1());
    seed(QStringLiteral("rankrecord"), QStringLiteral("short"),
         rank::encodeText(QStringLiteral("abc"), random).toLatin1());
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
        fail(QStringLiteral("usage: make_seeds PROGRAM_FOLDER CORPUS_DIR"));
    const QString home = QString::fromLocal8Bit(argv[1]);
    gCorpus = QString::fromLocal8Bit(argv[2]);
    // The articles are read once and shared by the LAN seeds and the file seeds.
    const Articles articles = readArticles(home);
    lanSeeds(articles);
    fileSeeds(home, articles);
    rankSeeds();
    return 0;
}
