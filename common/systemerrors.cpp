/*
 * Turns Qt's socket, file and process errors into one-sentence Chinese descriptions. socketText
 * and processText switch on the error value and give a generic sentence for the unknown value or
 * any value not listed. fileText works in three steps. It first compares the file's error string
 * with Qt's message for opening a directory. It then compares it with the system's message for
 * each listed errno. Only when nothing matches does it go by the file's error kind.
 */
#include "common/systemerrors.h"

#include <QCoreApplication>
#include <QFileDevice>

#include <cerrno>

namespace systemerrors
{

QString socketText(QAbstractSocket::SocketError error)
{
    using S = QAbstractSocket;
    // UnknownSocketError, and any value not named in a case, leaves the switch and gets the
    // generic sentence after it.
    switch (error) {
    case S::ConnectionRefusedError:
        return QStringLiteral("对方拒绝连接，该端口上没有服务在运行。");
    case S::RemoteHostClosedError:
        return QStringLiteral("对方关闭了连接。");
    case S::HostNotFoundError:
        return QStringLiteral("找不到这台计算机。");
    case S::SocketAccessError:
        return QStringLiteral("没有使用该端口的权限（1024以下的端口需要管理员权限）。");
    case S::SocketResourceError:
        return QStringLiteral("系统资源不足，打开的连接太多。");
    case S::SocketTimeoutError:
        return QStringLiteral("网络操作超时。");
    case S::DatagramTooLargeError:
        return QStringLiteral("数据报太大。");
    case S::NetworkError:
        return QStringLiteral("网络出错，请检查网线和网络设置。");
    case S::AddressInUseError:
        return QStringLiteral("该端口已被其他程序占用。");
    case S::SocketAddressNotAvailableError:
        return QStringLiteral("该地址不属于本机。");
    case S::UnsupportedSocketOperationError:
        return QStringLiteral("本机系统不支持该网络操作。");
    case S::UnfinishedSocketOperationError:
        return QStringLiteral("上一个网络操作尚未完成。");
    case S::ProxyAuthenticationRequiredError:
        return QStringLiteral("代理服务器要求身份验证。");
    case S::SslHandshakeFailedError:
        return QStringLiteral("建立加密连接时握手失败。");
    case S::ProxyConnectionRefusedError:
        return QStringLiteral("代理服务器拒绝连接。");
    case S::ProxyConnectionClosedError:
        return QStringLiteral("代理服务器意外关闭了连接。");
    case S::ProxyConnectionTimeoutError:
        return QStringLiteral("连接代理服务器超时。");
    case S::ProxyNotFoundError:
        return QStringLiteral("找不到代理服务器。");
    case S::ProxyProtocolError:
        return QStringLiteral("与代理服务器通信出错。");
    case S::OperationError:
        return QStringLiteral("连接当前的状态不允许该操作。");
    case S::SslInternalError:
        return QStringLiteral("加密库内部出错。");
    case S::SslInvalidUserDataError:
        return QStringLiteral("加密连接的数据无效。");
    case S::TemporaryError:
        return QStringLiteral("网络暂时出错，请稍后重试。");
    case S::UnknownSocketError:
        break;
    }
    return QStringLiteral("未知的网络错误。");
}

QString fileText(const QFileDevice &file)
{
    // Qt keeps only the system's sentence, not its error number: the
    // sentence is matched against the one Qt makes for each number.
    const QString reason = file.errorString();
    // Checked before the table because Qt reports an opened directory in its own words, not the
    // system's; translate uses the same context, so the texts match whether or not a Qt
    // translation is installed.
    if (reason == QCoreApplication::translate("QIODevice", "file to open is a directory"))
        return QStringLiteral("这是一个文件夹，不是文件。");
    // Several codes may share one sentence, as ETXTBSY and EBUSY do; each entry is tried in turn.
    static const struct {
        int code;
        const char *text;
    } known[] = {
        {ENOENT, "文件或其所在的文件夹不存在。"},
        {EACCES, "没有访问该文件的权限。"},
        {EPERM, "系统不允许该操作。"},
        {EISDIR, "这是一个文件夹，不是文件。"},
        {ENOTDIR, "路径中有一部分不是文件夹。"},
        {ENOSPC, "磁盘空间不足。"},
        {EDQUOT, "超出了磁盘配额。"},
        {EROFS, "磁盘是只读的。"},
        {ENAMETOOLONG, "文件名太长。"},
        {EMFILE, "打开的文件太多。"},
        {ENFILE, "系统打开的文件太多。"},
        {ETXTBSY, "文件正被其他程序使用。"},
        {EBUSY, "文件正被其他程序使用。"},
        {EIO, "读写磁盘时出错。"},
        {ELOOP, "路径中的链接太多。"},
        {EEXIST, "文件已经存在。"},
        {EINVAL, "文件名无效。"},
    };
    // qt_error_string gives the system's sentence for that errno, which is the text Qt puts into
    // errorString.
    for (const auto &k : known)
        if (reason == qt_error_string(k.code))
            return QString::fromUtf8(k.text);
    // Reached when the reason is none of the listed system messages; the kind of failure then
    // chooses a broader sentence.
    switch (file.error()) {
    case QFileDevice::ReadError:
        return QStringLiteral("读取文件时出错。");
    case QFileDevice::WriteError:
        return QStringLiteral("写入文件时出错。");
    case QFileDevice::ResourceError:
        return QStringLiteral("系统资源不足，例如磁盘已满。");
    case QFileDevice::OpenError:
        return QStringLiteral("无法打开文件。");
    // Other kinds, NoError among them, get the generic sentence.
    default:
        break;
    }
    return QStringLiteral("文件操作失败。");
}

QString processText(QProcess::ProcessError error)
{
    // UnknownError and any unlisted value fall through to the generic sentence.
    switch (error) {
    case QProcess::FailedToStart:
        return QStringLiteral("程序无法启动：找不到该程序，或没有运行它的权限。");
    case QProcess::Crashed:
        return QStringLiteral("程序意外退出。");
    case QProcess::Timedout:
        return QStringLiteral("等待程序超时。");
    case QProcess::WriteError:
        return QStringLiteral("向程序传送数据时出错。");
    case QProcess::ReadError:
        return QStringLiteral("读取程序的输出时出错。");
    case QProcess::UnknownError:
        break;
    }
    return QStringLiteral("运行程序时出现未知错误。");
}

} // namespace systemerrors
