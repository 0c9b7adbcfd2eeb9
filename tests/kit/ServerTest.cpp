#include "kit/Interpreter.h"
#include "kit/LuaSupport.h"
#include "platform/Board.h"
#include "platform/FileSystem.h"
#include "qdCommon/Text.h"
#include "support/Folders.h"
#include "support/HttpClient.h"

#include <chrono>
#include <fmt/format.h>
#include <fstream>
#include <future>
#include <gmock/gmock.h>
#include <list>
#include <openssl/ssl.h>
#include <semaphore>
#include <sys/socket.h>
#include <thread>

namespace qd::kit {
namespace {

using test::HttpClient;
using testing::AllOf;
using testing::EndsWith;
using testing::HasSubstr;
using testing::StartsWith;

/// A server with one worker, whose pages are the files of a folder, on a board in stepped time or at `speed`.
template <u32 speed>
class ServerOnBoard : public testing::Test {
protected:
    void start(ServerSettings settings = {}, std::function<bool(const Request&)> isQuick = {},
               decltype(ServerHooks::waitBeforeServing) waitBeforeServing = {},
               decltype(ServerHooks::onRequest) onRequest = {})
    {
        fileSystem().createFolder("\\site");
        ServerHooks hooks{.serve = [this](const Request& r) { return interpreter_->serve(r); }};
        if (onRequest)
            hooks.onRequest = std::move(onRequest);
        if (isQuick)
            hooks.isQuick = std::move(isQuick);
        if (waitBeforeServing)
            hooks.waitBeforeServing = std::move(waitBeforeServing);
        server_.emplace(settings, std::move(hooks));
        interpreter_.emplace(*server_, InterpreterSettings{.content = openDiskIo("\\site"),
                                                           .trace = [this](std::string_view text) { trace_ += text; }});
        put("start", "ba.create.resrdr(nil, 0, ba.openio()):insert()");
        put("ok.lsp", "<?lsp= request:data('say') or 'fine' ?>");
        ASSERT_EQ(interpreter_->runScript("start"), std::nullopt);
        listener_ = server_->listen("127.0.0.1", 0);
    }
    void TearDown() override { server_->stopServing(); }

    void put(const std::string& name, std::string_view text)
    {
        fileSystem().replace("\\site\\" + name, bytesOfText(text));
    }
    HttpClient connect() { return HttpClient(listener_->port()); }
    std::string get(const std::string& path) { return connect().get(path); }

    void listenWithTls() { tlsListener_ = server_->listen("127.0.0.1", 0, makeTlsContext(*makeIdentity("device"))); }
    /// A connection to the TLS port that stalls halfway through its first message.
    HttpClient& stallHandshake(std::list<HttpClient>& stalled, const char* from)
    {
        HttpClient& client = stalled.emplace_back(tlsListener_->port(), from);
        client.send(clientHello().substr(0, clientHello().size() / 2));
        return client;
    }
    /// Over a TLS connection of its own.
    std::string getWithTls(const std::string& path)
    {
        HttpClient client(tlsListener_->port());
        const std::unique_ptr<SSL_CTX, void (*)(SSL_CTX*)> context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
        const std::unique_ptr<SSL, void (*)(SSL*)> tls(SSL_new(context.get()), SSL_free);
        SSL_set_fd(tls.get(), client.descriptor());
        if (SSL_connect(tls.get()) != 1)
            return "no handshake";
        const std::string request = "GET " + path + " HTTP/1.1\r\nConnection: close\r\n\r\n";
        SSL_write(tls.get(), request.data(), static_cast<int>(request.size()));
        std::string answer;
        char block[4096];
        for (int count = 0; (count = SSL_read(tls.get(), block, sizeof block)) > 0;)
            answer.append(block, static_cast<size_t>(count));
        return answer;
    }
    /// What a TLS client says first, whole.
    static const std::string& clientHello()
    {
        static const std::string hello = [] {
            const std::unique_ptr<SSL_CTX, void (*)(SSL_CTX*)> context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
            const std::unique_ptr<SSL, void (*)(SSL*)> tls(SSL_new(context.get()), SSL_free);
            BIO* const sent = BIO_new(BIO_s_mem());
            SSL_set_bio(tls.get(), BIO_new(BIO_s_mem()), sent);
            SSL_connect(tls.get()); // which waits for the server's answer
            char* bytes = nullptr;
            const long size = BIO_get_mem_data(sent, &bytes);
            return std::string(bytes, static_cast<size_t>(size));
        }();
        return hello;
    }

    test::TempFolder folder_;
    Board board_{{.root = folder_.path(), .speed = speed}};
    std::string trace_;
    std::optional<Server> server_;
    std::optional<Interpreter> interpreter_;
    std::unique_ptr<Listener> listener_;
    std::unique_ptr<Listener> tlsListener_;
};

using ServerTest = ServerOnBoard<BoardOptions::stepped>;
/// At the host's pace a worker may wait for a client's next request in its read.
using ServerAtHostPaceTest = ServerOnBoard<1>;

TEST_F(ServerTest, ServesPagesAndFilesOverOneConnection)
{
    start();
    const std::string large(100'000, 'x');
    put("large.txt", large);
    HttpClient client = connect();
    client.send(
        "POST /OK.LSP HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 7\r\n\r\nsay=a+b"
        "HEAD /large.txt HTTP/1.1\r\n\r\n");
    const std::string answers = client.get("/large.txt");
    EXPECT_THAT(answers, HasSubstr("\r\n\r\na bHTTP/1.1 200 OK"));
    EXPECT_THAT(answers, HasSubstr("\r\n\r\nHTTP/1.1 200 OK"));
    EXPECT_TRUE(answers.ends_with("\r\n\r\n" + large));

    const size_t tag = answers.find("ETag:") + 5;
    EXPECT_THAT(connect().get("/large.txt", "If-None-Match:" + answers.substr(tag, answers.find('\n', tag) + 1 - tag)),
                StartsWith("HTTP/1.1 304"));
}

TEST_F(ServerTest, AFailingScriptIsTracedAndTheNextRequestIsServed)
{
    start();
    const std::pair<const char*, const char*> cases[] = {
        {"\n\nerror('boom')", "bad.lsp:3: boom"},
        {"local text = 'x' while true do text = text .. text end", "not enough memory"},
        {"while true do response:write(('x'):rep(9999)) end", "too long"},
        {"response:setheader('a', '\\n')", "invalid header"},
        {"os.execute('true')", "global 'os'"},
        {"assert(load(string.dump(function() end)))", "binary chunk"},
    };
    for (const auto& [code, error] : cases) {
        put("bad.lsp", std::string("<?lsp ") + code + " ?>");
        EXPECT_THAT(get("/bad.lsp"), EndsWith("\r\n\r\n500 Internal Server Error\n"));
        EXPECT_THAT(trace_, HasSubstr(error));
    }
    put("mime.lsp", "<?lsp= (mime.b64('hi')) ?>");
    EXPECT_THAT(get("/mime.lsp"), EndsWith("aGk="));
}

TEST_F(ServerTest, StalledClientsHoldNoWorkerAndMakeWayForNewOnes)
{
    start({.connections = 2, .newcomerGrace = 0, .longestBody = 10});
    HttpClient oldest = connect();
    HttpClient stalled = connect();
    stalled.send("POST /ok.lsp HTTP/1.1\r\nContent-Length: 5\r\n\r\n1");
    EXPECT_THAT(get("/ok.lsp"), EndsWith("fine"));
    EXPECT_EQ(oldest.readToEnd(), "");

    stalled.send("2345POST /ok.lsp HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n12345678901");
    EXPECT_THAT(stalled.readToEnd(), HasSubstr("fineHTTP/1.1 413"));
}

TEST_F(ServerTest, AFullTableMakesWayOnlyByAnIdleConnectionAndElseAnswers503)
{
    start({.connections = 1, .newcomerGrace = 60'000});
    HttpClient first = connect(); // its request may be on the way, so it is not given up
    EXPECT_THAT(get("/ok.lsp"), StartsWith("HTTP/1.1 503 Service Unavailable"));

    first.send("GET /ok.lsp HTTP/1.1\r\n\r\n");
    std::string answer;
    for (int attempt = 0; attempt < 1000 && !answer.ends_with("fine"); ++attempt)
        answer = get("/ok.lsp"); // 503 while the first has its request in hand
    EXPECT_THAT(answer, EndsWith("fine"));
    EXPECT_THAT(first.readToEnd(), EndsWith("fine"));
}

// A request that follows an answer on a kept-alive connection, which the worker reads itself, waits its turn as a
// first one does, and gives way as it does.
TEST_F(ServerTest, ARequestThatIsHeldBackGivesWayToANewcomer)
{
    std::binary_semaphore heldBack(0);
    start({.connections = 1}, {}, [&](const Request& request) -> std::optional<Milliseconds> {
        if (request.path != "/held.lsp")
            return 0;
        heldBack.release();
        return 60'000;
    });
    const auto countAnswers = [](std::string_view text) {
        size_t count = 0;
        for (size_t at = text.find("HTTP/1.1 "); at != text.npos; at = text.find("HTTP/1.1 ", at + 1))
            ++count;
        return count;
    };
    const std::pair<std::string, size_t> cases[] = {
        {"GET /held.lsp HTTP/1.1\r\n\r\n", 0},
        {"GET /ok.lsp HTTP/1.1\r\n\r\nGET /held.lsp HTTP/1.1\r\n\r\n", 1},
    };
    for (const auto& [requests, answered] : cases) {
        HttpClient held = connect();
        held.send(requests);
        heldBack.acquire();
        // The worker that asked for the turn hands the wait to the dispatcher, which holds the request back a moment
        // later; until then the newcomer is told 503.
        std::string answer;
        for (int attempt = 0; attempt < 1000 && !answer.ends_with("fine"); ++attempt)
            answer = get("/ok.lsp");
        EXPECT_THAT(answer, EndsWith("fine"));
        const std::string answers = held.readToEnd();
        EXPECT_EQ(countAnswers(answers), answered) << answers;
        EXPECT_TRUE(answered == 0 || answers.ends_with("\r\n\r\nfine")) << answers;
    }
}

/// Reads one connection's answers until `ending` has come.
std::string readUntil(HttpClient& client, std::string_view ending)
{
    std::string answers;
    char block[4096];
    while (!answers.ends_with(ending)) {
        const ssize_t count = recv(client.descriptor(), block, sizeof block, 0);
        if (count <= 0)
            break;
        answers.append(block, static_cast<size_t>(count));
    }
    return answers;
}

// The worker that answered a kept-alive client reads its next request itself when it follows at once; the dispatcher
// reads it when it comes later or in pieces. Each way, the answers come in order, and a file goes out whole.
void answersAKeptAliveClientInOrder(HttpClient& client, const std::function<void(std::string_view)>& put)
{
    const std::string large(100'000, 'y');
    put(large);
    const std::string form = "POST /ok.lsp HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\n";
    client.send(form + "Content-Length: 5\r\n\r\nsay=1");
    EXPECT_THAT(readUntil(client, "\r\n\r\n1"), StartsWith("HTTP/1.1 200 OK"));
    client.send(form + "Content-Length: 5\r\n\r\nsa");
    client.send("y=2");
    EXPECT_THAT(readUntil(client, "\r\n\r\n2"), StartsWith("HTTP/1.1 200 OK"));
    client.send("GET /large.txt HTTP/1.1\r\n\r\n");
    EXPECT_THAT(readUntil(client, large), StartsWith("HTTP/1.1 200 OK"));
    client.send(form + "Content-Length: 5\r\n\r\nsay=3" + form + "Content-Length: 5\r\n\r\nsay=4");
    EXPECT_THAT(readUntil(client, "\r\n\r\n4"), HasSubstr("\r\n\r\n3HTTP/1.1 200 OK"));
    client.send("GET /ok.lsp HTTP/1.1\r\nX: " + std::string(9000, 'x') + "\r\n\r\n");
    EXPECT_THAT(client.readToEnd(), StartsWith("HTTP/1.1 431"));
}

TEST_F(ServerTest, AKeptAliveClientIsAnsweredInOrderHoweverItsRequestsCome)
{
    start();
    HttpClient client = connect();
    answersAKeptAliveClientInOrder(client, [this](std::string_view text) { put("large.txt", text); });
}

// With a worker to spare, the one that answered waits in its read for the next request, and still gives the client
// up to the dispatcher when it sends nothing, in pieces, or closes; meanwhile another client gets the other worker.
TEST_F(ServerAtHostPaceTest, AKeptAliveClientWhoseWorkerWaitsInItsReadIsAnsweredInOrder)
{
    start({.workers = 2});
    HttpClient waiting = connect();
    waiting.send("GET /ok.lsp?say=first HTTP/1.1\r\n\r\n");
    EXPECT_THAT(readUntil(waiting, "first"), StartsWith("HTTP/1.1 200 OK"));
    EXPECT_THAT(get("/ok.lsp?say=other"), EndsWith("other"));
    std::this_thread::sleep_for(std::chrono::milliseconds(10)); // longer than any worker waits
    waiting.send("GET /ok.lsp?say=later HTTP/1.1\r\n\r\n");
    EXPECT_THAT(readUntil(waiting, "later"), StartsWith("HTTP/1.1 200 OK"));
    answersAKeptAliveClientInOrder(waiting, [this](std::string_view text) { put("large.txt", text); });
    {
        HttpClient closing = connect();
        closing.send("GET /ok.lsp HTTP/1.1\r\n\r\n");
        EXPECT_THAT(readUntil(closing, "fine"), StartsWith("HTTP/1.1 200 OK"));
    } // and it closes while its worker waits for its next request
    EXPECT_THAT(get("/ok.lsp?say=after"), EndsWith("after"));
}

// A client that sends its next request as soon as it has an answer does not keep a stopping server's worker: the
// worker serves it no more once it is asked to stop, and the stop ends.
TEST_F(ServerAtHostPaceTest, AClientThatAsksWithoutPauseDoesNotHoldUpTheStop)
{
    start({.workers = 2});
    HttpClient client = connect();
    const timeval patience{.tv_sec = 1};
    setsockopt(client.descriptor(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    std::atomic<bool> isStopping = false;
    std::binary_semaphore isAsking(0);
    int answers = 0;
    int answersAfterStop = 0;
    std::thread asking([&] {
        constexpr int enough = 500; // far more than a worker serves while it stops
        while (answersAfterStop < enough) {
            const bool wasStopping = isStopping;
            client.send("GET /ok.lsp HTTP/1.1\r\n\r\n");
            if (!readUntil(client, "fine").ends_with("fine"))
                break;
            answersAfterStop += wasStopping ? 1 : 0;
            if (++answers == 20)
                isAsking.release();
        }
    });
    isAsking.acquire();
    isStopping = true;
    server_->stopServing();
    asking.join();
    EXPECT_LE(answersAfterStop, 2);
}

// A worker that has answered while another client waits serves that one first, and then reads the next request of
// the first itself.
TEST_F(ServerTest, AClientWhoseWorkerHasOthersWaitingGoesBehindThemAndIsAnsweredInTurn)
{
    std::binary_semaphore holding(0), go(0), bothRead(0);
    std::atomic<int> requests = 0;
    start(
        {}, {},
        [&](const Request& request) -> std::optional<Milliseconds> {
            if (request.path == "/hold.lsp") {
                holding.release();
                go.acquire();
            }
            return 0;
        },
        [&](bool) {
            if (++requests == 2)
                bothRead.release();
        });
    put("hold.lsp", "<?lsp= 'held' ?>");
    HttpClient first = connect();
    first.send("GET /hold.lsp HTTP/1.1\r\n\r\n");
    holding.acquire(); // the one worker has it
    HttpClient second = connect();
    second.send("GET /ok.lsp?say=second HTTP/1.1\r\n\r\n");
    bothRead.acquire();
    go.release();
    EXPECT_THAT(readUntil(first, "held"), StartsWith("HTTP/1.1 200 OK"));
    first.send("GET /ok.lsp?say=again HTTP/1.1\r\nConnection: close\r\n\r\n");
    EXPECT_THAT(first.readToEnd(), AllOf(StartsWith("HTTP/1.1 200 OK"), EndsWith("\r\n\r\nagain")));
    EXPECT_THAT(readUntil(second, "second"), StartsWith("HTTP/1.1 200 OK"));
}

// A dispatcher held up past a connection's deadline finds, in one turn, both the request and the deadline that has
// passed. The request is in a worker's hands by the time the deadline is seen, and the worker answers it.
TEST_F(ServerTest, ADeadlineThatHasPassedAsTheRequestIsHandedOverLeavesTheConnectionToItsWorker)
{
    std::binary_semaphore holding(0), go(0);
    std::atomic<bool> holdsNext = true;
    start({.patience = 100}, {}, {}, [&](bool) {
        if (holdsNext.exchange(false)) {
            holding.release();
            go.acquire();
        }
    });
    HttpClient late = connect(); // accepted before the other, and its deadline runs from then
    HttpClient holder = connect();
    holder.send("GET /ok.lsp?say=holder HTTP/1.1\r\n\r\n");
    holding.acquire(); // the dispatcher is held
    late.send("GET /ok.lsp?say=late HTTP/1.1\r\n\r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    go.release();
    EXPECT_THAT(readUntil(holder, "holder"), StartsWith("HTTP/1.1 200 OK"));
    EXPECT_THAT(readUntil(late, "late"), StartsWith("HTTP/1.1 200 OK"));
}

TEST_F(ServerTest, AStalledUploadTimesOutAndFreesItsWorker)
{
    start({.patience = 500});
    put("upload.lsp", "<?lsp _G.whole = request:multipart(function() end, function() end) ?>");
    put("result.lsp", "<?lsp= whole ?>");
    HttpClient client = connect();
    client.send("POST /upload.lsp HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=b\r\nContent-Length: 99\r\n"
                "Expect: 100-continue\r\n\r\n");
    EXPECT_EQ(client.readToEnd(), "HTTP/1.1 100 Continue\r\n\r\n");
    EXPECT_THAT(get("/result.lsp"), EndsWith("false"));
}

TEST_F(ServerTest, LongRequestsLeaveAWorkerForQuickOnes)
{
    start({.workers = 2}, [](const Request& request) { return request.path != "/slow.lsp"; });
    put("slow.lsp", "<?lsp ba.sleep(1000) ?>"); // until the server stops, for the board's time stands still
    std::list<HttpClient> slow;
    for (int request = 0; request < 3; ++request)
        slow.emplace_back(listener_->port()).send("GET /slow.lsp HTTP/1.1\r\n\r\n");
    EXPECT_THAT(get("/ok.lsp"), EndsWith("fine"));
}

TEST_F(ServerTest, APortIsFreeAsSoonAsItsListenerIsGone)
{
    start();
    const u16 port = listener_->port();
    EXPECT_THROW(server_->listen("127.0.0.1", port), std::runtime_error);
    listener_.reset();
    listener_ = server_->listen("127.0.0.1", port);
    EXPECT_THAT(get("/ok.lsp"), EndsWith("fine"));
}

TEST_F(ServerTest, AStalledHandshakeEndsAtItsDeadlineAndKeepsNoPlaceOfAPlainRequest)
{
    start({.connections = 1, .newcomerGrace = 600'000, .patience = 600'000, .handshakePatience = 200});
    listenWithTls();
    std::list<HttpClient> stalled;
    for (const char* from : {"127.0.0.2", "127.0.0.3", "127.0.0.4"})
        stallHandshake(stalled, from);
    EXPECT_THAT(get("/ok.lsp"), EndsWith("fine"));
    for (HttpClient& client : stalled)
        EXPECT_TRUE(client.isClosedByServer());
    EXPECT_THAT(getWithTls("/ok.lsp"), EndsWith("fine"));
}

TEST_F(ServerTest, OneAddressHoldsOnlySomeHandshakesAndANewcomerAlwaysFindsOne)
{
    start({.patience = 600'000, .handshakes = 4, .handshakesOfOneAddress = 2, .handshakePatience = 600'000});
    listenWithTls();
    // Each address keeps its newest two: the third takes the place of the first.
    std::list<HttpClient> flood, other;
    for (int connection = 0; connection < 5; ++connection)
        stallHandshake(flood, "127.0.0.2");
    for (int connection = 0; connection < 2; ++connection)
        stallHandshake(other, "127.0.0.3");
    auto oldest = flood.begin();
    for (int closed = 0; closed < 3; ++closed)
        EXPECT_TRUE((oldest++)->isClosedByServer()) << closed;

    // All four places are taken now. A newcomer takes that of the oldest handshake of the address that holds most,
    // both holding two: the flood's.
    EXPECT_THAT(getWithTls("/ok.lsp"), EndsWith("fine"));
    EXPECT_TRUE(oldest->isClosedByServer());
}

TEST(Interpreter, ClosesSoundlyWhenItsMemoryIsFullOfFilesToFinalise)
{
    test::TempFolder folder;
    Board board{{.root = folder.path(), .speed = BoardOptions::stepped}};
    fileSystem().createFolder("\\site");
    fileSystem().replace("\\site\\fill", bytesOfText(R"(
        local files, disk = {}, ba.openio()
        pcall(function()
            while true do
                files[#files + 1] = disk:open("fill")
            end
        end)
        files = nil
    )"));
    Server server({}, {});
    std::optional<Interpreter> interpreter(
        std::in_place, server, InterpreterSettings{.content = openDiskIo("\\site"), .memoryLimit = 1 << 20});
    EXPECT_EQ(interpreter->runScript("fill"), std::nullopt);
    interpreter.reset(); // which the sanitizers watch
}

/// Threads that call scripts at once take turns in the one Lua state: under a stepped board, whose waiters park in its
/// scheduler, and at the host's pace, where they spin for the turn before they sleep. Each call adds to a global
/// twice, giving its turn up between the two as a call of the binding does. Now and then one holds its turn longer
/// than the others spin, so that those that start and those that come back also sleep on the lock.
class InterpreterTurns : public testing::TestWithParam<u32> {};

TEST_P(InterpreterTurns, NoTwoThreadsRunScriptsAtOnce)
{
    test::TempFolder folder;
    Board board{{.root = folder.path(), .speed = GetParam()}};
    fileSystem().createFolder("\\site");
    Server server({}, {});
    Interpreter interpreter(server, InterpreterSettings{.content = openDiskIo("\\site")});
    const auto addOne = [](lua_State* lua) {
        lua_getglobal(lua, "count");
        const lua_Integer count = lua_tointeger(lua, -1);
        lua_pushinteger(lua, count + 1);
        lua_setglobal(lua, "count");
    };
    constexpr int threads = 4;
    constexpr int calls = 2000;
    {
        std::vector<std::jthread> callers;
        for (int thread = 0; thread < threads; ++thread)
            callers.emplace_back([&] {
                for (int call = 0; call < calls; ++call) {
                    interpreter.call([&](lua_State* lua) {
                        addOne(lua);
                        if (call % 128 == 0) {
                            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(300);
                            while (std::chrono::steady_clock::now() < until) {
                            }
                        }
                        {
                            const Interpreter::Unlocked meanwhile(lua);
                        }
                        addOne(lua);
                    });
                }
            });
    }
    lua_Integer count = 0;
    interpreter.call([&](lua_State* lua) {
        lua_getglobal(lua, "count");
        count = lua_tointeger(lua, -1);
    });
    EXPECT_EQ(count, 2 * threads * calls);
}

INSTANTIATE_TEST_SUITE_P(Interpreter, InterpreterTurns, testing::Values(BoardOptions::stepped, 1u));

/// A folder that counts the files opened in it, and claims to be fixed when told so.
class CountingIo : public Io {
public:
    CountingIo(std::shared_ptr<Io> inner, bool fixed) : inner_(std::move(inner)), fixed_(fixed) {}
    std::optional<Entry> stat(std::string_view name) override { return inner_->stat(name); }
    std::unique_ptr<Stream> openToRead(std::string_view name) override
    {
        ++opened;
        return inner_->openToRead(name);
    }
    bool isFixed() const override { return fixed_; }
    /// Fixed, it stands for an archive, whose names are in any letter case.
    std::string fileKey(std::string_view name) const override
    {
        return fixed_ ? toLower(inner_->fileKey(name)) : inner_->fileKey(name);
    }

    int opened = 0;

private:
    const std::shared_ptr<Io> inner_;
    const bool fixed_;
};

class CompiledScriptsTest : public testing::Test {
protected:
    void put(const std::string& name, std::string_view text)
    {
        fileSystem().replace("\\site\\" + name, bytesOfText(text));
    }
    std::optional<std::string> run(const std::shared_ptr<Io>& content, const std::string& name)
    {
        Interpreter interpreter(server_, InterpreterSettings{.content = content});
        return interpreter.runScript(name);
    }

    test::TempFolder folder_;
    Board board_{{.root = folder_.path(), .speed = BoardOptions::stepped}};
    Server server_{{}, {}};
};

TEST_F(CompiledScriptsTest, AFixedTreeIsCompiledOnceAndEachLoadHasItsOwnGlobals)
{
    fileSystem().createFolder("\\site");
    put("probe", "return who");
    put("fails", "\n error('boom')");
    put("start", R"(
        local vm = ba.openio()
        for turn = 1, 3 do
            local one, two = vm:loadfile("probe", {who = "one"}), vm:loadfile("probe", {who = "two"})
            assert(one() == "one" and two() == "two", "globals shared")
            local ok, why = pcall(vm:loadfile("fails", {error = error}))
            assert(not ok and why:find("fails:2: boom", 1, true), why)
        end
        return true
    )");
    const auto fixed = std::make_shared<CountingIo>(openDiskIo("\\site"), true);
    EXPECT_EQ(run(fixed, "start"), std::nullopt);
    EXPECT_EQ(fixed->opened, 3); // start, probe and fails, once each

    // A folder can change under its pages: it is read at every load, and a changed file is seen.
    const auto folder = std::make_shared<CountingIo>(openDiskIo("\\site"), false);
    put("probe", "return 'before'");
    put("before", "assert(ba.openio():loadfile('probe')() == 'before')");
    put("after", "assert(ba.openio():loadfile('probe')() == 'after')");
    Interpreter interpreter(server_, InterpreterSettings{.content = folder});
    EXPECT_EQ(interpreter.runScript("before"), std::nullopt);
    put("probe", "return 'after'");
    EXPECT_EQ(interpreter.runScript("after"), std::nullopt);
    EXPECT_EQ(folder->opened, 4);
}

TEST_F(CompiledScriptsTest, AServedPageIsCompiledOnceAndEachRunHasItsOwnGlobals)
{
    fileSystem().createFolder("\\site");
    put("start", "ba.create.resrdr(nil, 0, ba.openio()):insert()");
    // The function that the page defines sees the globals of the run that defined it.
    put("page.lsp", "<?lsp response:write(tostring(seen)) seen = request:data('who')\n"
                    "local function later() return seen end ?> <?lsp= later() ?>");
    put("fails.lsp", "<?lsp\n\n error('boom') ?>");
    const auto fixed = std::make_shared<CountingIo>(openDiskIo("\\site"), true);
    std::string trace;
    Interpreter interpreter(
        server_, InterpreterSettings{.content = fixed, .trace = [&](std::string_view text) { trace += text; }});
    ASSERT_EQ(interpreter.runScript("start"), std::nullopt);
    const auto serve = [&](const std::string& path, const std::string& who = "") {
        return interpreter.serve(Request{.method = "POST", .path = path, .data = {{"who", who}}});
    };
    for (const std::string who : {"one", "two", "three"})
        EXPECT_EQ(serve("/page.lsp", who).body, "nil " + who);
    for (int turn = 0; turn < 2; ++turn) {
        EXPECT_EQ(serve("/fails.lsp").status, Status::InternalError);
        EXPECT_THAT(trace, HasSubstr("fails.lsp:3: boom")); // its lines keep their numbers
        trace.clear();
    }
    EXPECT_EQ(serve("/missing.lsp").status, Status::NotFound);
    EXPECT_EQ(fixed->opened, 3); // start and the two pages, once each
}

// A folder of the host can hold two files whose names differ in letter case only, and each is opened by its own
// spelling.
TEST_F(CompiledScriptsTest, TwoFilesOfAFolderWhoseNamesDifferInLetterCaseHaveTwoKeys)
{
    fileSystem().createFolder("\\site");
    put("page.lsp", "lower");
    std::ofstream(folder_.path() + "/fs/site/Page.lsp") << "upper";
    const auto disk = openDiskIo("\\site");
    ASSERT_EQ(disk->readAll("Page.lsp"), "upper");
    ASSERT_EQ(disk->readAll("page.lsp"), "lower");
    EXPECT_NE(disk->fileKey("Page.lsp"), disk->fileKey("page.lsp"));
    EXPECT_EQ(disk->fileKey("page.lsp"), disk->fileKey("/x//../page.lsp"));
}

// Only a name that ends in ".lsp" is run; any other is sent as the file it is, and a folder is neither.
TEST_F(CompiledScriptsTest, ANameIsRunAsAPageOnlyByItsEnding)
{
    fileSystem().createFolder("\\site");
    fileSystem().createFolder("\\site\\folder.lsp");
    put("start", "ba.create.resrdr(nil, 0, ba.openio()):insert()");
    put(".lsp", "<?lsp response:write('run') ?>");
    put("page.lspx", "<?lsp response:write('run') ?>");
    put("lsp", "<?lsp response:write('run') ?>");
    put("folder.lsp/inner.txt", "inner");
    // A name that begins with a dot is no address, but a page can still include it.
    put("includes.lsp", "<?lsp response:include('/.LSP') response:include('/folder.lsp') ?>");
    Interpreter interpreter(server_, InterpreterSettings{.content = openDiskIo("\\site")});
    ASSERT_EQ(interpreter.runScript("start"), std::nullopt);
    struct Case {
        std::string path;
        Status status;
        std::string body;
        u64 fileSize = 0;
    };
    const Case cases[] = {
        {"/.lsp", Status::NotFound, "404 Not Found\n"},
        {"/page.lspx", Status::Ok, "", 30},
        {"/lsp", Status::Ok, "", 30},
        {"/folder.lsp", Status::NotFound, "404 Not Found\n"},
        {"/folder.lsp/inner.txt", Status::Ok, "", 5},
        {"/folder.lsp/", Status::NotFound, "404 Not Found\n"},
        {"/includes.lsp", Status::Ok, "runError: response:forward or response:include: /folder.lspNot found"},
    };
    for (const auto& [path, status, body, fileSize] : cases) {
        const Response response = interpreter.serve(Request{.method = "GET", .path = path});
        EXPECT_EQ(response.status, status) << path;
        EXPECT_EQ(response.body, body) << path;
        EXPECT_EQ(response.fileSize, fileSize) << path;
    }
}

TEST_F(CompiledScriptsTest, ServedPagesAreKeptOnceWhateverTheSpellingAndWithinTheirShareOfMemory)
{
    fileSystem().createFolder("\\site");
    put("start", "ba.create.resrdr(nil, 0, ba.openio()):insert()");
    // Some 40 KiB of Lua once compiled.
    std::string page = "<?lsp local t = {} ";
    for (int i = 0; i < 200; ++i)
        page += fmt::format("t[{0}] = function(x) return x + {0} end ", i);
    page += "response:write('ok') ?>";
    constexpr int pages = 24;
    for (int i = 0; i < pages; ++i)
        put(fmt::format("page{}.lsp", i), page);
    constexpr size_t limit = 2 << 20;
    const auto fixed = std::make_shared<CountingIo>(openDiskIo("\\site"), true);
    Interpreter interpreter(server_, InterpreterSettings{.content = fixed, .memoryLimit = limit});
    ASSERT_EQ(interpreter.runScript("start"), std::nullopt);
    const auto inUse = [&] {
        interpreter.call([](lua_State* lua) { lua_gc(lua, LUA_GCCOLLECT, 0); });
        return interpreter.memoryUsed();
    };
    const size_t before = inUse();
    const auto serve = [&](const std::string& path) {
        return interpreter.serve(Request{.method = "GET", .path = path}).body;
    };

    // A client picks the spelling of a name, and the tree takes any.
    for (const std::string path : {"/page0.lsp", "/PAGE0.LSP", "/Page0.lsp", "//page0.lsp", "/pAgE0.Lsp"})
        EXPECT_EQ(serve(path), "ok") << path;
    EXPECT_EQ(fixed->opened, 2); // start and the page

    for (int turn = 0; turn < 2; ++turn) {
        for (int i = 0; i < pages; ++i)
            EXPECT_EQ(serve(fmt::format("/page{}.lsp", i)), "ok");
    }
    EXPECT_LE(inUse() - before, limit / 8 + (16 << 10));
    EXPECT_LT(fixed->opened, 2 + 2 * pages); // some stayed
}

TEST(Tls, AKeyFitsOnlyItsOwnCertificate)
{
    const Identity one = makeIdentity("one").value();
    EXPECT_TRUE(makeTlsContext(one));
    EXPECT_FALSE(makeTlsContext({one.certificate, makeIdentity("other")->key}));
    EXPECT_FALSE(makeTlsContext({"", ""}));
}

} // namespace
} // namespace qd::kit
