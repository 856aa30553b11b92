#include "downloader/CopyHelper.h"
#include "support/Globals.h"
#include "support/RuntimeError.h"
#include "testsupport.h"
#include "trainer/frmDummy.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <sys/socket.h>

#include <functional>
#include <memory>

namespace {

// Sends RST instead of FIN: linger on with a zero timeout, then close.
void resetConnection(QTcpSocket *socket)
{
    const linger hard {1, 0};
    ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    socket->abort();
}

void respond(QTcpSocket *socket, const QByteArray &response)
{
    socket->write(response);
    socket->disconnectFromHost();
}

QByteArray ok(const QByteArray &body)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

QByteArray chunked(const QByteArray &body, qsizetype piece)
{
    QByteArray out("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
    for (qsizetype i = 0; i < body.size(); i += piece) {
        const QByteArray data = body.mid(i, piece);
        out += QByteArray::number(data.size(), 16) + ";n=1\r\n" + data + "\r\n";
    }
    return out + "0\r\nX-Trailer: t\r\n\r\n";
}

QByteArray pattern(qsizetype size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        data[i] = char((i * 131 + i / 7) & 0xFF);
    return data;
}

} // namespace

// A scripted HTTP server on 127.0.0.1. Each connection goes, once its
// request has arrived, to the handler of the running test, numbered from 1;
// requests for "/prev" are answered here with the body "previous".
class TestServer : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(QTcpSocket *socket, int connection)>;

    explicit TestServer(Handler handler)
        : mHandler(std::move(handler))
    {
        mServer.listen(QHostAddress::LocalHost, 0);
        connect(&mServer, &QTcpServer::newConnection, this, &TestServer::accept);
    }

    QString url(const QString &path = QStringLiteral("/f")) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(mServer.serverPort()).arg(path);
    }
    quint16 port() const { return mServer.serverPort(); }

    QList<QByteArray> requests;
    int connections = 0;

private:
    void accept()
    {
        while (QTcpSocket *socket = mServer.nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                if (buffer->endsWith("\r\n\r\n"))
                    return; // the request is complete; more bytes are not expected
                *buffer += socket->readAll();
                if (!buffer->endsWith("\r\n\r\n"))
                    return;
                if (buffer->startsWith("GET /prev ")) {
                    respond(socket, ok("previous"));
                    return;
                }
                requests.append(*buffer);
                mHandler(socket, ++connections);
            });
        }
    }

    QTcpServer mServer;
    Handler mHandler;
};

// The parent that is called back: records every call and what the helper
// answered during it.
class Receiver : public QObject
{
    Q_OBJECT
public:
    struct Call {
        QByteArray contents;
        qint16 code;
        bool readyDuring;
        bool busyDuring;
    };

    Q_INVOKABLE void CHCallBack(QByteArray &arrContents, qint16 &chError)
    {
        calls.append({arrContents, chError, helper && helper->isReady(), helper && helper->isBusy()});
        if (onCall)
            onCall();
    }

    QPointer<CopyHelper> helper;
    QList<Call> calls;
    std::function<void()> onCall;
};

enum class Script {
    PlainToClose,
    ChunkedInPieces,
    Status404,
    ClosedWithoutData,
    ResetThenSuccess,
    ResetTwice,
    CutShort,
    AnnouncedBeyondLimit,
};
Q_DECLARE_METATYPE(Script)

class tst_CopyHelper : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void plainRequestAndStates();
    void endings_data();
    void endings();
    void refusedIsRetriedOnce();
    void emptyHostNotResolved();
    void silentServerTimesOut();
    void retryThatCannotStartEndsOnce();
    void dispatchWhileBusyLeavesTransferAlone();
    void dispatchFromCallback_data();
    void dispatchFromCallback();
    void releaseFromCallback();
    void credentials();
    void jpegModeAndDataTypeOverflow();
    void instanceNames();
    void creationFailure_data();
    void creationFailure();

private:
    void fetchPrevious(CopyHelper &helper, Receiver &receiver, const TestServer &server);

    frmDummy *mForm = nullptr;
    int mEndCalls = 0;
};

void tst_CopyHelper::initTestCase()
{
    CopyHelper::setEndProgramHandler([this] { ++mEndCalls; });
}

void tst_CopyHelper::init()
{
    mForm = new frmDummy; // fresh host form: instance numbers start at 1
    mEndCalls = 0;
}

void tst_CopyHelper::cleanup()
{
    delete mForm;
    mForm = nullptr;
}

// A first successful transfer, so that failures can show that they hand
// over the previous content.
void tst_CopyHelper::fetchPrevious(CopyHelper &helper, Receiver &receiver, const TestServer &server)
{
    const qsizetype before = receiver.calls.size();
    QVERIFY(helper.Dispatch(server.url(QStringLiteral("/prev"))));
    QTRY_COMPARE(receiver.calls.size(), before + 1);
    QCOMPARE(receiver.calls.last().contents, QByteArray("previous"));
    QCOMPARE(receiver.calls.last().code, qint16(0));
}

void tst_CopyHelper::plainRequestAndStates()
{
    TestServer server([](QTcpSocket *socket, int) { respond(socket, ok("body\r\n\r\nmore")); });
    CopyHelper helper;
    Receiver receiver;
    receiver.helper = &helper;
    helper.Parent(&receiver);

    QVERIFY(helper.isReady());
    QVERIFY(helper.Dispatch(server.url(QStringLiteral("/dir/file.txt?q=1"))));
    const QString where = QStringLiteral("127.0.0.1:%1: ").arg(server.port());
    QCOMPARE(helper.getReport(), where + QString::fromUtf8("Hostname wird aufgelöst..."));
    QVERIFY(!helper.isReady());
    QVERIFY(helper.isBusy());

    QTRY_COMPARE(receiver.calls.size(), 1);
    QCOMPARE(receiver.calls[0].code, qint16(0));
    QCOMPARE(receiver.calls[0].contents, QByteArray("body\r\n\r\nmore"));
    QVERIFY(receiver.calls[0].readyDuring);
    QVERIFY(!receiver.calls[0].busyDuring);
    QCOMPARE(server.requests.value(0),
             QByteArray("GET /dir/file.txt?q=1 HTTP/1.1\r\nAccept: */*\r\nHost: 127.0.0.1\r\n"
                        "Connection: close\r\n\r\n"));
    QCOMPARE(helper.getReport(), where + QStringLiteral("Nicht aktiv"));
}

void tst_CopyHelper::endings_data()
{
    QTest::addColumn<Script>("script");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<int>("connections");

    const QByteArray large = pattern(3 * 1024 * 1024 + 17);
    QTest::newRow("plain-to-close") << Script::PlainToClose << 0 << large << 1;
    QTest::newRow("chunked-in-pieces") << Script::ChunkedInPieces << 0 << large << 1;
    QTest::newRow("status-404-is-failure") << Script::Status404 << -9 << QByteArray("not here") << 1;
    QTest::newRow("closed-without-data") << Script::ClosedWithoutData << -9 << QByteArray() << 1;
    QTest::newRow("reset-then-success") << Script::ResetThenSuccess << 0 << QByteArray("second") << 2;
    QTest::newRow("reset-twice") << Script::ResetTwice << -4 << QByteArray("previous") << 2;
    QTest::newRow("body-cut-short") << Script::CutShort << -9 << QByteArray("part") << 1;
    QTest::newRow("announced-beyond-256-mib")
        << Script::AnnouncedBeyondLimit << -3 << QByteArray("previous") << 1;
}

void tst_CopyHelper::endings()
{
    QFETCH(Script, script);
    const QByteArray large = pattern(3 * 1024 * 1024 + 17);
    TestServer server([&](QTcpSocket *socket, int connection) {
        switch (script) {
        case Script::PlainToClose:
            respond(socket, "HTTP/1.1 200 OK\r\n\r\n" + large);
            break;
        case Script::ChunkedInPieces: {
            const QByteArray response = chunked(large, 100000 + 3);
            for (qsizetype i = 0; i < response.size(); i += 65521)
                socket->write(response.mid(i, 65521));
            socket->disconnectFromHost();
            break;
        }
        case Script::Status404:
            respond(socket, "HTTP/1.1 404 Not Found\r\n\r\nnot here");
            break;
        case Script::ClosedWithoutData:
            socket->disconnectFromHost();
            break;
        case Script::ResetThenSuccess:
            if (connection == 1)
                resetConnection(socket);
            else
                respond(socket, ok("second"));
            break;
        case Script::ResetTwice:
            resetConnection(socket);
            break;
        case Script::CutShort:
            respond(socket, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npart");
            break;
        case Script::AnnouncedBeyondLimit:
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 268435457\r\n\r\nxyz");
            break; // kept open: the downloader must end it by itself
        }
    });
    CopyHelper helper;
    Receiver receiver;
    receiver.helper = &helper;
    helper.Parent(&receiver);
    fetchPrevious(helper, receiver, server);

    QVERIFY(helper.Dispatch(server.url()));
    QTRY_COMPARE(receiver.calls.size(), 2);
    QTEST(int(receiver.calls[1].code), "code");
    QFETCH(QByteArray, contents);
    QVERIFY2(receiver.calls[1].contents == contents,
             receiver.calls[1].contents.left(40).toPercentEncoding().constData());
    QTEST(server.connections, "connections");
    QVERIFY(receiver.calls[1].readyDuring);
    QVERIFY(helper.isReady());
    QVERIFY(!helper.isBusy());
    QCOMPARE(receiver.calls.size(), 2);
}

void tst_CopyHelper::refusedIsRetriedOnce()
{
    quint16 port = 0;
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        port = closed.serverPort();
    }
    CopyHelper helper;
    Receiver receiver;
    helper.Parent(&receiver);
    QVERIFY(helper.Dispatch(QStringLiteral("http://127.0.0.1:%1/a").arg(port)));
    QTRY_COMPARE(receiver.calls.size(), 1);
    QCOMPARE(receiver.calls[0].code, qint16(-3));
    QVERIFY(helper.isReady());
}

void tst_CopyHelper::emptyHostNotResolved()
{
    CopyHelper helper;
    Receiver receiver;
    helper.Parent(&receiver);
    QVERIFY(helper.Dispatch(QStringLiteral("x:///a")));
    QTRY_COMPARE(receiver.calls.size(), 1);
    QCOMPARE(receiver.calls[0].code, qint16(-2));
}

void tst_CopyHelper::silentServerTimesOut()
{
    TestServer server([](QTcpSocket *, int) {}); // accepts, reads, never answers
    CopyHelper helper;
    Receiver receiver;
    receiver.helper = &helper;
    helper.Parent(&receiver);
    fetchPrevious(helper, receiver, server);

    QVERIFY(helper.Dispatch(server.url()));
    QTRY_COMPARE(server.connections, 1);
    QTRY_COMPARE(helper.getStatus(), QStringLiteral("Verbunden - Auf Antwort warten..."));
    for (int tick = 1; tick < 10; ++tick)
        helper.mWatchdog_Timer();
    QCOMPARE(receiver.calls.size(), 1);
    helper.mWatchdog_Timer();
    QCOMPARE(receiver.calls.size(), 2);
    QCOMPARE(receiver.calls[1].code, qint16(-8));
    QCOMPARE(receiver.calls[1].contents, QByteArray("previous"));
    QVERIFY(!receiver.calls[1].readyDuring);
    QVERIFY(helper.isReady());
    QCOMPARE(helper.getStatus(), QStringLiteral("Nicht aktiv"));
}

// The watchdog's timer disappears with its form during the transfer; the
// retry after a reset can then not start.
void tst_CopyHelper::retryThatCannotStartEndsOnce()
{
    TestServer server([&](QTcpSocket *socket, int) {
        delete mForm->findChild<QTimer *>(QStringLiteral("CopyHelper1_Timer"));
        resetConnection(socket);
    });
    CopyHelper helper;
    Receiver receiver;
    helper.Parent(&receiver);
    QVERIFY(helper.Dispatch(server.url()));
    QTRY_COMPARE(receiver.calls.size(), 1);
    QCOMPARE(receiver.calls[0].code, qint16(-1));
    QVERIFY(helper.isReady());
    for (int tick = 0; tick < 12; ++tick)
        helper.mWatchdog_Timer();
    QCOMPARE(receiver.calls.size(), 1);
}

void tst_CopyHelper::dispatchWhileBusyLeavesTransferAlone()
{
    QPointer<QTcpSocket> first;
    TestServer server([&](QTcpSocket *socket, int connection) {
        if (connection == 1)
            first = socket; // answered below, by a reset
        else
            respond(socket, ok("original"));
    });
    CopyHelper helper;
    Receiver receiver;
    helper.Parent(&receiver);
    QVERIFY(helper.Dispatch(server.url(QStringLiteral("/original"))));
    const QString report = helper.getReport().section(QLatin1Char(':'), 0, 1);
    QTRY_VERIFY(first);

    QVERIFY(!helper.Dispatch(QStringLiteral("http://127.0.0.2:1/other")));
    QCOMPARE(helper.getReport().section(QLatin1Char(':'), 0, 1), report);
    resetConnection(first);

    QTRY_COMPARE(receiver.calls.size(), 1);
    QCOMPARE(receiver.calls[0].code, qint16(0));
    QCOMPARE(receiver.calls[0].contents, QByteArray("original"));
    QCOMPARE(server.connections, 2);
    QVERIFY(server.requests.value(1).startsWith("GET /original "));
}

void tst_CopyHelper::dispatchFromCallback_data()
{
    QTest::addColumn<bool>("firstTimesOut");
    QTest::newRow("after-success") << false;
    QTest::newRow("after-timeout") << true;
}

void tst_CopyHelper::dispatchFromCallback()
{
    QFETCH(bool, firstTimesOut);
    TestServer server([&](QTcpSocket *socket, int connection) {
        if (connection == 1 && firstTimesOut)
            return;
        respond(socket, ok("answer " + QByteArray::number(connection)));
    });
    CopyHelper helper;
    Receiver receiver;
    receiver.helper = &helper;
    helper.Parent(&receiver);
    bool started = false;
    bool readyAfterCallback = true;
    receiver.onCall = [&] {
        if (receiver.calls.size() != 1)
            return;
        started = helper.Dispatch(server.url(QStringLiteral("/next")));
        // Runs once the ending handler has returned, before the new
        // transfer can have ended.
        QMetaObject::invokeMethod(
            &receiver, [&] { readyAfterCallback = helper.isReady(); }, Qt::QueuedConnection);
    };

    QVERIFY(helper.Dispatch(server.url()));
    if (firstTimesOut) {
        QTRY_COMPARE(server.connections, 1);
        for (int tick = 0; tick < 10; ++tick)
            helper.mWatchdog_Timer();
    }
    QTRY_COMPARE(receiver.calls.size(), 2);
    QVERIFY(started);
    QVERIFY(!readyAfterCallback); // the second transfer ran on
    QCOMPARE(receiver.calls[0].code, qint16(firstTimesOut ? -8 : 0));
    QCOMPARE(receiver.calls[1].code, qint16(0));
    QCOMPARE(receiver.calls[1].contents, "answer " + QByteArray::number(server.connections));
    QVERIFY(server.requests.constLast().startsWith("GET /next "));
    QVERIFY(helper.isReady());
}

void tst_CopyHelper::releaseFromCallback()
{
    TestServer server([](QTcpSocket *socket, int) { respond(socket, ok("x")); });
    Receiver receiver;
    receiver.onCall = [] { Globals::releaseCopyHelper(); };
    QPointer<CopyHelper> helper = &Globals::g_objCopyHelper();
    helper->Parent(&receiver);
    QVERIFY(helper->Dispatch(server.url()));
    QTRY_COMPARE(receiver.calls.size(), 1);
    QVERIFY(!Globals::hasCopyHelper());
    QTRY_VERIFY(helper.isNull()); // deleted once the handler had returned
}

void tst_CopyHelper::credentials()
{
    TestServer server([](QTcpSocket *socket, int) { respond(socket, ok("x")); });
    CopyHelper helper;
    Receiver receiver;
    helper.Parent(&receiver);

    const QString euro = QStringLiteral("http://u:p%1@127.0.0.1:%2/f").arg(QChar(0x20AC)).arg(server.port());
    QVERIFY(!helper.Dispatch(euro));
    QVERIFY(helper.isReady());

    const QString plain = QStringLiteral("http://u:p@127.0.0.1:%1/f").arg(server.port());
    QVERIFY(helper.Dispatch(plain));
    QTRY_COMPARE(receiver.calls.size(), 1);
    QCOMPARE(server.connections, 1);
    QVERIFY(server.requests[0].contains("\r\nConnection: close\r\nAuthorization: Basic dTpw\r\n\r\n"));
}

void tst_CopyHelper::jpegModeAndDataTypeOverflow()
{
    const QByteArray image("\xFF\xD8" "pixels\xFF\xD9", 10);
    TestServer server([&](QTcpSocket *socket, int) { respond(socket, ok("junk" + image + "tail")); });
    CopyHelper helper;
    Receiver receiver;
    helper.Parent(&receiver);
    helper.DataType(1);
    try {
        helper.DataType(256);
        QFAIL("256 was taken");
    } catch (const RuntimeError &error) {
        QCOMPARE(error.number(), int(RuntimeError::Overflow));
    }
    QVERIFY_THROWS_EXCEPTION(RuntimeError, helper.DataType(-1));

    QVERIFY(helper.Dispatch(server.url()));
    QTRY_COMPARE(receiver.calls.size(), 1);
    QCOMPARE(receiver.calls[0].code, qint16(0));
    QCOMPARE(receiver.calls[0].contents, image);
}

void tst_CopyHelper::instanceNames()
{
    auto first = std::make_unique<CopyHelper>();
    CopyHelper second;
    QCOMPARE(first->getName(), QStringLiteral("CopyHelper1"));
    QCOMPARE(second.getName(), QStringLiteral("CopyHelper2"));
    QVERIFY(mForm->findChild<QTimer *>(QStringLiteral("CopyHelper1_Timer")));
    QVERIFY(mForm->findChild<QTimer *>(QStringLiteral("CopyHelper2_Timer")));

    first.reset(); // its timer stays on the form, and so does its name
    CopyHelper third;
    QCOMPARE(third.getName(), QStringLiteral("CopyHelper3"));
}

void tst_CopyHelper::creationFailure_data()
{
    QTest::addColumn<int>("takenNames");
    QTest::addColumn<bool>("formLoaded");
    QTest::newRow("101st-instance") << 100 << true;
    QTest::newRow("no-form-loaded") << 0 << false;
}

void tst_CopyHelper::creationFailure()
{
    QFETCH(int, takenNames);
    QFETCH(bool, formLoaded);
    for (int n = 1; n <= takenNames; ++n) {
        auto *taken = new QObject(mForm);
        taken->setObjectName(QStringLiteral("CopyHelper%1_Timer").arg(n));
    }
    if (!formLoaded) {
        delete mForm;
        mForm = nullptr;
    }

    MsgBoxRecorder boxes;
    QVERIFY_THROWS_EXCEPTION(RuntimeError, CopyHelper());
    QCOMPARE(mEndCalls, 1);
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].prompt,
             QString::fromUtf8("Fehler beim Anlegen der Timer des CopyHelpers!\r\n"
                               "Das Programm muß beendet werden!"));
    QCOMPARE(boxes.boxes[0].style, int(vbOKOnly));
    QCOMPARE(boxes.boxes[0].title, QStringLiteral("VerbodromEN"));
}

QTEST_MAIN(tst_CopyHelper)
#include "tst_copyhelper.moc"
