// The print service's job store, on SQLite and on a private PostgreSQL server, through the
// same tests so that both behave alike: jobs and their idempotency keys, lists, claims in
// each printer's order by one instance at a time, leases that run out, the claims lost after
// that, cancels, a person's decision on a held job, totals; many instances claiming at once;
// migrations; and a database that goes away and comes back.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "platform/error.h"
#include "service/store/service_store.h"
#include "service/store/store_migrations.h"
#include "support/ports.h"
#include "support/postgres_server.h"
#include "support/run.h"

namespace quern::test {
namespace {

using std::chrono::milliseconds;
using State = ServiceJobState;

constexpr std::int64_t kNow = 1'800'000'000'000;  // a time in 2027, as the service gives it
constexpr milliseconds kLease{10'000};

// The code of the QuernError FN raises; empty when it raises none.
std::string CodeOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const QuernError& e) {
        return std::string(e.Code());
    }
    return {};
}

JobOrder Order(const std::string& printer, const std::string& data = "A\n",
               const std::string& key = "") {
    JobOrder order;
    order.layout = "shipping";
    order.printer = printer;
    order.data = data;
    order.options = R"({"copies":1})";
    order.idempotencyKey = key;
    order.fingerprint = key.empty() ? "" : "digest of " + data;
    return order;
}

class ServiceStoreTest : public testing::TestWithParam<std::string> {
  protected:
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override {
        if (Postgres()) {
            if (!server_) {
                server_ = std::make_unique<PostgresServer>();
                const std::string why = server_->Start();
                if (!why.empty()) {
                    server_.reset();
                    FAIL() << why;
                }
            }
            url_ = server_->NewDatabase();
            ASSERT_NE(url_, "");
        } else {
            url_ = "sqlite:" + (dir_ / "jobs.sqlite3");
        }
        store_ = Open();
    }

    bool Postgres() const { return GetParam() == "postgresql"; }
    // Another store on the same database, as another instance (another process) has.
    std::unique_ptr<ServiceStore> Open() const { return OpenServiceStore(url_, dir_.Path()); }
    // Runs SQL on the database past the store.
    void Sql(const std::string& sql) const {
        if (Postgres()) {
            ASSERT_EQ(server_->Run(url_.substr(url_.rfind('/') + 1), sql), "");
            return;
        }
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir_ / "jobs.sqlite3").c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
        const std::string why = error ? error : "";
        sqlite3_free(error);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK) << why;
    }

    std::int64_t AddJob(const std::string& printer, std::int64_t at = kNow) {
        return store_->Add(Order(printer, "job for " + printer + "\n"), at).job.id;
    }
    State StateOf(std::int64_t id) { return store_->Get(id).value().state; }
    // Claims the printer's next job for INSTANCE at NOW; 0 when none.
    std::int64_t Claim(const std::string& instance, const std::string& printer,
                       std::int64_t now = kNow, ServiceStore* store = nullptr) {
        const auto job = (store ? store : store_.get())->ClaimNext(instance, printer, now, kLease);
        return job ? job->id : 0;
    }

    static std::unique_ptr<PostgresServer> server_;
    TempDir dir_;
    std::string url_;
    std::unique_ptr<ServiceStore> store_;
};

std::unique_ptr<PostgresServer> ServiceStoreTest::server_;

TEST_P(ServiceStoreTest, AddedJobsComeBackWholeAndKeysAreUnique) {
    // Data is bytes, kept whole: NUL, bytes beyond ASCII that are no UTF-8, any line end, and
    // as many as the service takes in a body.
    const std::string data = std::string("A\0B\xff\xfe\r\n", 7) + std::string(16 << 20, 'x');
    JobOrder order = Order("dock-1", data, "key-1");
    order.reprintOf = 7;
    const AddedJob first = store_->Add(order, kNow);
    ASSERT_TRUE(first.created);
    EXPECT_GE(first.job.id, 1);

    const ServiceJob got = store_->Get(first.job.id).value();
    EXPECT_EQ(got.order.data, data);
    EXPECT_EQ(got.order.layout, "shipping");
    EXPECT_EQ(got.order.printer, "dock-1");
    EXPECT_EQ(got.order.options, order.options);
    EXPECT_EQ(got.order.idempotencyKey, "key-1");
    EXPECT_EQ(got.order.fingerprint, order.fingerprint);
    EXPECT_EQ(got.order.reprintOf, 7);
    EXPECT_EQ(got.state, State::kQueued);
    EXPECT_EQ(got.createdAt, kNow);
    EXPECT_EQ(got.startedAt, 0);
    EXPECT_EQ(got.findings, "[]");
    EXPECT_EQ(got.instance, "");

    // The same key gives the job there already, with the fingerprint of the request that
    // made it, even when this request differs (the service tells the two apart).
    const AddedJob again = store_->Add(Order("dock-1", "other data", "key-1"), kNow + 5);
    EXPECT_FALSE(again.created);
    EXPECT_EQ(again.job.id, first.job.id);
    EXPECT_EQ(again.job.order.data, data);
    EXPECT_EQ(again.job.order.fingerprint, order.fingerprint);

    // Jobs without a key never collide; ids grow in the order jobs are accepted.
    const std::int64_t a = store_->Add(Order("dock-1"), kNow).job.id;
    const std::int64_t b = store_->Add(Order("dock-1"), kNow).job.id;
    const std::int64_t c = store_->Add(Order("dock-1", "A\n", "key-2"), kNow).job.id;
    EXPECT_LT(first.job.id, a);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_FALSE(store_->Get(c + 1000));
}

TEST_P(ServiceStoreTest, TextsThatAreNotUtf8AreRefused) {
    const struct {
        const char* what;
        JobOrder order;
    } cases[] = {
        {"NUL in the layout",
         [] {
             auto o = Order("p");
             o.layout = std::string("a\0b", 3);
             return o;
         }()},
        {"a stray byte in the printer", Order("p\xff")},
        {"a cut sequence in the options",
         [] {
             auto o = Order("p");
             o.options = "{\"x\":\"\xe4\xb8\"}";
             return o;
         }()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CodeOf([&] { store_->Add(c.order, kNow); }), "Q955") << c.what;
    EXPECT_TRUE(store_->List({}).empty()) << "nothing is stored of a refused job";
    // UTF-8 beyond ASCII is text like any other.
    EXPECT_EQ(store_->Get(store_->Add(Order("碼頭-1"), kNow).job.id)->order.printer, "碼頭-1");
}

TEST_P(ServiceStoreTest, ListsFilterAndPageNewestFirst) {
    const std::int64_t a1 = AddJob("a", kNow);
    const std::int64_t b1 = AddJob("b", kNow + 1000);
    const std::int64_t a2 = AddJob("a", kNow + 2000);
    const std::int64_t a3 = AddJob("a", kNow + 3000);
    ASSERT_EQ(Claim("i", "a"), a1);
    ASSERT_TRUE(store_->Advance(a1, "i", State::kPrinting, kNow));
    ASSERT_TRUE(store_->Finish(a1, "i", State::kDone, {}, kNow));

    auto ids = [&](const JobFilter& filter) {
        std::vector<std::int64_t> out;
        for (const ServiceJob& job : store_->List(filter)) {
            EXPECT_EQ(job.order.data, "") << "lists leave the data out";
            out.push_back(job.id);
        }
        return out;
    };
    using Ids = std::vector<std::int64_t>;
    const auto With = [](const std::function<void(JobFilter&)>& set) {
        JobFilter filter;
        set(filter);
        return filter;
    };
    const struct {
        const char* what;
        JobFilter filter;
        Ids want;
    } cases[] = {
        {"all", {}, {a3, a2, b1, a1}},
        {"state", With([&](JobFilter& f) { f.state = State::kQueued; }), {a3, a2, b1}},
        {"state done", With([&](JobFilter& f) { f.state = State::kDone; }), {a1}},
        {"printer", With([&](JobFilter& f) { f.printer = "a"; }), {a3, a2, a1}},
        {"printer and state",
         With([&](JobFilter& f) {
             f.state = State::kQueued;
             f.printer = "a";
         }),
         {a3, a2}},
        {"unknown printer", With([&](JobFilter& f) { f.printer = "z"; }), {}},
        {"from (inclusive)",
         With([&](JobFilter& f) { f.createdFrom = kNow + 1000; }),
         {a3, a2, b1}},
        {"until (exclusive)", With([&](JobFilter& f) { f.createdUntil = kNow + 2000; }), {b1, a1}},
        {"a time window",
         With([&](JobFilter& f) {
             f.createdFrom = kNow + 1000;
             f.createdUntil = kNow + 3000;
         }),
         {a2, b1}},
        {"first page", With([&](JobFilter& f) { f.limit = 2; }), {a3, a2}},
        {"next page",
         With([&](JobFilter& f) {
             f.beforeId = a2;
             f.limit = 2;
         }),
         {b1, a1}},
        {"last page",
         With([&](JobFilter& f) {
             f.beforeId = a1;
             f.limit = 2;
         }),
         {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ids(c.filter), c.want) << c.what;
    EXPECT_EQ(store_->List({}).front().order.options, R"({"copies":1})");
}

TEST_P(ServiceStoreTest, ClaimsFollowEachPrintersOrderOneJobAtATime) {
    const std::int64_t a1 = AddJob("a");
    const std::int64_t b1 = AddJob("b");
    const std::int64_t a2 = AddJob("a");
    const std::int64_t a3 = AddJob("a");

    const auto claimed = store_->ClaimNext("i", "a", kNow, kLease);
    ASSERT_TRUE(claimed);
    EXPECT_EQ(claimed->id, a1);
    EXPECT_EQ(claimed->state, State::kQueued) << "a claimed job stays queued";
    EXPECT_EQ(claimed->instance, "i");
    EXPECT_EQ(claimed->leaseUntil, kNow + kLease.count());
    EXPECT_EQ(claimed->order.data, "job for a\n") << "a claim hands out the job whole";
    // Claimed but not started: the same job again, its lease renewed.
    EXPECT_EQ(Claim("i", "a", kNow + 1000), a1);
    EXPECT_EQ(store_->Get(a1)->leaseUntil, kNow + 1000 + kLease.count());
    // Other printers are their own queues.
    EXPECT_EQ(Claim("i", "b"), b1);

    ASSERT_TRUE(store_->Advance(a1, "i", State::kChecking, kNow + 1));
    EXPECT_EQ(Claim("i", "a"), 0) << "a job of the printer is being checked";
    ASSERT_TRUE(store_->Advance(a1, "i", State::kPrinting, kNow + 2));
    EXPECT_EQ(store_->Get(a1)->startedAt, kNow + 1) << "started at the first move";
    EXPECT_EQ(Claim("i", "a"), 0) << "a job of the printer is printing";
    ASSERT_TRUE(store_->Progress(a1, "i", 3, 1));
    EXPECT_EQ(store_->Get(a1)->labelsDone, 1);
    ASSERT_TRUE(store_->Finish(a1, "i", State::kDone, {3, 3, "[]", "", "cups-17"}, kNow + 3));
    const ServiceJob done = store_->Get(a1).value();
    EXPECT_EQ(done.state, State::kDone);
    EXPECT_EQ(done.labelsDone, 3);
    EXPECT_EQ(done.printerJobId, "cups-17");
    EXPECT_EQ(done.finishedAt, kNow + 3);
    EXPECT_EQ(done.instance, "");

    EXPECT_EQ(Claim("i", "a"), a2);
    ASSERT_TRUE(store_->Finish(a2, "i", State::kFailed,
                               {0, 0, R"([{"code":"Q700"}])", R"({"code":"Q300"})", ""}, kNow + 4));
    EXPECT_EQ(store_->Get(a2)->error, R"({"code":"Q300"})");
    EXPECT_EQ(store_->Get(a2)->findings, R"([{"code":"Q700"}])");
    EXPECT_EQ(Claim("i", "a"), a3);
}

TEST_P(ServiceStoreTest, MovesTheStoreDoesNotMakeAreRefused) {
    const std::int64_t id = AddJob("a");
    ASSERT_EQ(Claim("i", "a"), id);
    EXPECT_EQ(CodeOf([&] { store_->Advance(id, "i", State::kDone, kNow); }), "Q956");
    EXPECT_EQ(CodeOf([&] { store_->Finish(id, "i", State::kHeld, {}, kNow); }), "Q956");
    ASSERT_TRUE(store_->Advance(id, "i", State::kPrinting, kNow));
    EXPECT_FALSE(store_->Advance(id, "i", State::kChecking, kNow)) << "no way back";
    ASSERT_TRUE(store_->Finish(id, "i", State::kDone, {}, kNow));
    EXPECT_FALSE(store_->Finish(id, "i", State::kFailed, {}, kNow)) << "a final job stays";
    EXPECT_EQ(StateOf(id), State::kDone);
}

TEST_P(ServiceStoreTest, APrinterIsDrivenByOneInstanceUntilItsLeaseRunsOut) {
    const std::int64_t a1 = AddJob("a");
    const std::int64_t a2 = AddJob("a");
    const auto other = Open();
    ASSERT_EQ(Claim("x", "a"), a1);
    EXPECT_EQ(Claim("y", "a", kNow + 1, other.get()), 0);
    // Renewed, x's leases outlive the first time they would have run out.
    store_->Renew("x", kNow + 9000, kLease);
    EXPECT_EQ(Claim("y", "a", kNow + 12000, other.get()), 0);
    // x is gone: once its leases run out, y drives the printer and takes x's job first.
    EXPECT_EQ(Claim("y", "a", kNow + 19000, other.get()), a1);
    EXPECT_FALSE(store_->Advance(a1, "x", State::kPrinting, kNow + 19001));
    EXPECT_EQ(Claim("x", "a", kNow + 19002), 0);
    ASSERT_TRUE(other->Advance(a1, "y", State::kPrinting, kNow + 19003));
    ASSERT_TRUE(other->Finish(a1, "y", State::kDone, {}, kNow + 19004));
    EXPECT_EQ(Claim("y", "a", kNow + 19005, other.get()), a2);
}

TEST_P(ServiceStoreTest, ClaimsThatRunOutGoBackOrAreHeld) {
    const struct {
        const char* what;
        std::optional<State> moved;  // none: claimed only
        State after;
    } cases[] = {
        {"claimed", std::nullopt, State::kQueued},
        {"checking", State::kChecking, State::kQueued},
        {"printing: maybe printed, a person decides", State::kPrinting, State::kHeld},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string printer = c.what;
        const std::int64_t id = AddJob(printer);
        ASSERT_EQ(Claim("x", printer), id);
        if (c.moved) {
            ASSERT_TRUE(store_->Advance(id, "x", *c.moved, kNow + 1));
        }
        EXPECT_EQ(store_->RecoverExpired(kNow + kLease.count() - 1), 0) << "still alive";
        EXPECT_EQ(store_->RecoverExpired(kNow + kLease.count()), 1);
        const ServiceJob job = store_->Get(id).value();
        EXPECT_EQ(job.state, c.after);
        EXPECT_EQ(job.instance, "");
        // The claim is lost: x may go on with nothing.
        EXPECT_FALSE(store_->Advance(id, "x", State::kPrinting, kNow + 2));
        EXPECT_FALSE(store_->Progress(id, "x", 1, 1));
        EXPECT_FALSE(store_->Finish(id, "x", State::kDone, {1, 1, "[]", "", ""}, kNow + 2));
        EXPECT_EQ(StateOf(id), c.after);
        EXPECT_EQ(store_->Get(id)->labelsDone, 0);
        // The printer is free for another instance; a job back in the queue is claimed
        // again, a held one is not.
        EXPECT_EQ(Claim("y", printer, kNow + kLease.count() + 1),
                  c.after == State::kQueued ? id : 0);
    }
}

TEST_P(ServiceStoreTest, ALapsedLeaseStopsTheMoveToPrinting) {
    const std::int64_t id = AddJob("a");
    ASSERT_EQ(Claim("x", "a"), id);
    EXPECT_FALSE(store_->Advance(id, "x", State::kPrinting, kNow + kLease.count()));
    EXPECT_EQ(StateOf(id), State::kQueued);
}

TEST_P(ServiceStoreTest, AReleasedInstanceLetsGoOfEverything) {
    const std::int64_t a = AddJob("a");
    const std::int64_t b = AddJob("b");
    ASSERT_EQ(Claim("x", "a"), a);
    ASSERT_EQ(Claim("x", "b"), b);
    ASSERT_TRUE(store_->Advance(b, "x", State::kPrinting, kNow));
    store_->Release("x");
    EXPECT_EQ(StateOf(a), State::kQueued);
    EXPECT_EQ(StateOf(b), State::kHeld) << "stopped while printing";
    EXPECT_EQ(Claim("y", "a", kNow + 1), a) << "no wait for x's lease";
    EXPECT_FALSE(store_->Advance(a, "x", State::kChecking, kNow + 1));
}

TEST_P(ServiceStoreTest, CancelEndsAJobInEveryStateButPrintingAndFinal) {
    // How each job is brought to its state.
    const std::function<void(std::int64_t)> none = [](std::int64_t) {};
    const auto claim = [&](std::int64_t id) {
        ASSERT_EQ(Claim("x", store_->Get(id)->order.printer), id);
    };
    const auto move = [&](State to) {
        return [&, to](std::int64_t id) {
            claim(id);
            ASSERT_TRUE(store_->Advance(id, "x", to, kNow));
        };
    };
    const auto held = [&](std::int64_t id) {
        move(State::kPrinting)(id);
        store_->Release("x");
    };
    const auto done = [&](std::int64_t id) {
        move(State::kPrinting)(id);
        ASSERT_TRUE(store_->Finish(id, "x", State::kDone, {}, kNow));
    };
    const struct {
        const char* what;
        std::function<void(std::int64_t)> bring;
        State after;
        bool requested;
    } cases[] = {
        {"queued", none, State::kCancelled, false},
        {"claimed", claim, State::kCancelled, false},
        {"checking", move(State::kChecking), State::kCancelled, false},
        {"printing", move(State::kPrinting), State::kPrinting, true},
        {"held", held, State::kCancelled, false},
        {"done", done, State::kDone, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::int64_t id = AddJob(c.what);
        c.bring(id);
        if (HasFailure())
            return;
        const ServiceJob job = store_->Cancel(id, kNow + 50).value();
        EXPECT_EQ(job.state, c.after);
        EXPECT_EQ(job.cancelRequested, c.requested);
        if (c.after == State::kCancelled) {
            EXPECT_EQ(job.finishedAt, kNow + 50);
            EXPECT_EQ(job.instance, "");
            // An instance at work finds out at its next call.
            EXPECT_FALSE(store_->Advance(id, "x", State::kPrinting, kNow + 51));
            EXPECT_FALSE(store_->Progress(id, "x", 1, 0));
        }
        if (c.requested) {
            EXPECT_FALSE(store_->Progress(id, "x", 5, 2)) << "told to stop";
            EXPECT_EQ(store_->Get(id)->labelsDone, 2) << "what was printed is still kept";
            ASSERT_TRUE(store_->Finish(id, "x", State::kCancelled, {5, 2, "[]", "", ""}, kNow));
            EXPECT_EQ(StateOf(id), State::kCancelled);
        }
        EXPECT_EQ(store_->Cancel(id, kNow + 60)->state, StateOf(id)) << "twice: no change";
    }
    EXPECT_FALSE(store_->Cancel(999999, kNow));
}

TEST_P(ServiceStoreTest, APersonDecidesAHeldJob) {
    const auto heldJob = [&](const std::string& printer) {
        const std::int64_t id = AddJob(printer);
        EXPECT_EQ(Claim("x", printer), id);
        EXPECT_TRUE(store_->Advance(id, "x", State::kPrinting, kNow));
        EXPECT_TRUE(store_->Progress(id, "x", 4, 2));
        store_->Release("x");
        EXPECT_EQ(StateOf(id), State::kHeld);
        return id;
    };
    // Printed whole: done, every label counted.
    const std::int64_t printed = heldJob("a");
    const ServiceJob done = store_->ResolveHeld(printed, true, kNow + 10).value();
    EXPECT_EQ(done.state, State::kDone);
    EXPECT_EQ(done.labelsDone, 4);
    EXPECT_EQ(done.finishedAt, kNow + 10);

    // Not printed: first of its printer's queue, ahead of jobs queued while it was held.
    const std::int64_t again = heldJob("b");
    const std::int64_t later = AddJob("b");
    const ServiceJob queued = store_->ResolveHeld(again, false, kNow + 10).value();
    EXPECT_EQ(queued.state, State::kQueued);
    EXPECT_EQ(queued.labelsDone, 0);
    EXPECT_EQ(Claim("y", "b", kNow + 11), again);
    ASSERT_TRUE(store_->Finish(again, "y", State::kDone, {}, kNow + 12));
    EXPECT_EQ(Claim("y", "b", kNow + 13), later);

    // A client asked to cancel it while it printed: it is not printed again.
    const std::int64_t unwanted = AddJob("c");
    ASSERT_EQ(Claim("x", "c"), unwanted);
    ASSERT_TRUE(store_->Advance(unwanted, "x", State::kPrinting, kNow));
    ASSERT_TRUE(store_->Cancel(unwanted, kNow)->cancelRequested);
    store_->Release("x");
    EXPECT_EQ(store_->ResolveHeld(unwanted, false, kNow + 10)->state, State::kCancelled);

    // Only a held job is decided.
    EXPECT_EQ(store_->ResolveHeld(later, false, kNow + 20)->state, State::kQueued);
    EXPECT_EQ(store_->ResolveHeld(printed, false, kNow + 20)->state, State::kDone);
    EXPECT_FALSE(store_->ResolveHeld(999999, true, kNow));
}

TEST_P(ServiceStoreTest, TotalsCountJobsByStateAndLabelsPrinted) {
    StoreTotals totals = store_->Totals();
    EXPECT_EQ(totals.jobs.size(), 7u) << "every state, none yet";
    EXPECT_EQ(totals.labelsPrinted, 0);
    const std::int64_t a = AddJob("a");
    AddJob("a");
    const std::int64_t b = AddJob("b");
    ASSERT_EQ(Claim("x", "a"), a);
    ASSERT_TRUE(store_->Finish(a, "x", State::kDone, {5, 5, "[]", "", ""}, kNow));
    ASSERT_EQ(Claim("x", "b"), b);
    ASSERT_TRUE(store_->Advance(b, "x", State::kPrinting, kNow));
    ASSERT_TRUE(store_->Progress(b, "x", 9, 2));
    totals = store_->Totals();
    EXPECT_EQ(totals.jobs[State::kDone], 1);
    EXPECT_EQ(totals.jobs[State::kQueued], 1);
    EXPECT_EQ(totals.jobs[State::kPrinting], 1);
    EXPECT_EQ(totals.jobs[State::kHeld], 0);
    EXPECT_EQ(totals.labelsPrinted, 7);
    EXPECT_EQ(totals.queuedByPrinter, (std::map<std::string, std::int64_t>{{"a", 1}}));
}

// Instances claim the same printers at once, each with a store of its own, handing printers
// over as they stop: every job is printed once, each printer's jobs in the order accepted.
TEST_P(ServiceStoreTest, ManyInstancesClaimEachJobExactlyOnceInOrder) {
    constexpr int kJobs = 200;
    const std::vector<std::string> printers = {"a", "b", "c"};
    std::map<std::int64_t, std::string> printerOf;
    std::mt19937 random(29);
    for (int i = 0; i < kJobs; ++i) {
        const std::string& printer = printers[random() % printers.size()];
        printerOf[store_->Add(Order(printer, "job " + std::to_string(i)), kNow).job.id] = printer;
    }
    std::mutex mutex;
    std::map<std::string, std::vector<std::int64_t>> printed;  // by printer, in print order
    std::map<std::string, int> printing;                       // jobs printing, by printer
    std::atomic<int> finished{0};
    std::vector<std::string> errors;
    const auto instance = [&](int n) {
        try {
            const std::string name = "instance-" + std::to_string(n);
            const auto store = Open();
            std::mt19937 own(static_cast<unsigned>(n));
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            while (finished < kJobs && std::chrono::steady_clock::now() < deadline) {
                const std::string& printer = printers[own() % printers.size()];
                const auto job = store->ClaimNext(name, printer, kNow, kLease);
                if (!job) {
                    std::this_thread::yield();
                    continue;
                }
                if (!store->Advance(job->id, name, State::kPrinting, kNow))
                    throw std::runtime_error("lost a claim no lease ended");
                {
                    const std::lock_guard lock(mutex);
                    printed[printer].push_back(job->id);
                    if (++printing[printer] > 1)
                        throw std::runtime_error("two jobs at once on printer " + printer);
                }
                std::this_thread::yield();
                {
                    const std::lock_guard lock(mutex);
                    --printing[printer];
                }
                if (!store->Finish(job->id, name, State::kDone, {1, 1, "[]", "", ""}, kNow))
                    throw std::runtime_error("lost a printing job");
                ++finished;
                // Stops now and then (an orderly stop), so that printers change hands.
                if (own() % 4 == 0)
                    store->Release(name);
            }
        } catch (const std::exception& e) {
            const std::lock_guard lock(mutex);
            errors.push_back(e.what());
        }
    };
    std::vector<std::thread> threads;
    for (int n = 0; n < 4; ++n)
        threads.emplace_back(instance, n);
    for (std::thread& t : threads)
        t.join();
    ASSERT_TRUE(errors.empty()) << errors.front();

    std::set<std::int64_t> seen;
    for (const auto& [printer, ids] : printed) {
        EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end())) << "printer " << printer;
        for (std::int64_t id : ids) {
            EXPECT_TRUE(seen.insert(id).second) << "job " << id << " printed twice";
            EXPECT_EQ(printerOf[id], printer) << "job " << id;
        }
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kJobs));
    EXPECT_EQ(store_->Totals().jobs[State::kDone], kJobs);
}

// Two of the instances die in the middle of the run, one with a job it had claimed, one with
// a job it was printing; the others, on a clock they share, take over once the dead ones'
// leases run out and recover what they left. Every job reaches a printer at most once: the
// one a dead instance was printing is held, every other job is done, each printer's jobs in
// order.
TEST_P(ServiceStoreTest, InstancesThatDieLeaveNoJobLostOrPrintedTwice) {
    constexpr int kJobs = 120;
    constexpr milliseconds kLong{1'000'000'000};  // the living renew their leases
    constexpr milliseconds kShort{200};           // the dying leave theirs to run out
    const std::vector<std::string> printers = {"a", "b", "c"};
    std::mt19937 random(7);
    for (int i = 0; i < kJobs; ++i)
        store_->Add(Order(printers[random() % printers.size()], "job " + std::to_string(i)), kNow);

    std::atomic<std::int64_t> clock{kNow};
    std::mutex mutex;
    std::map<std::string, std::vector<std::int64_t>> printed;  // by printer, in print order
    std::map<std::int64_t, std::string> printedBy;
    std::atomic<int> ended{0};  // jobs done, and printing when their instance died
    std::atomic<bool> failed{false};
    std::atomic<int> toDie{2};
    std::vector<std::string> errors;
    // DIES: 0 lives; 1 dies with a claimed job, 2 with a printing job, after a few jobs.
    const auto instance = [&](int n, int dies) {
        try {
            const std::string name = "instance-" + std::to_string(n);
            const auto store = Open();
            std::mt19937 own(static_cast<unsigned>(n));
            bool aside = false;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            while (ended < kJobs && !failed && std::chrono::steady_clock::now() < deadline) {
                // Once a few jobs are done, the living stand aside (their clock stopped) until
                // the dying have each claimed their last job.
                if (dies == 0 && ended >= 10 && toDie > 0) {
                    if (!aside)
                        store->Release(name);
                    aside = true;
                    std::this_thread::sleep_for(milliseconds(1));
                    continue;
                }
                const std::int64_t now = ++clock;
                const bool dying = dies > 0 && ended >= 10;
                const milliseconds lease = dying ? kShort : kLong;
                store->Renew(name, now, lease);
                if (n == 0 && now % 16 == 0)
                    store->RecoverExpired(now);
                const std::string& printer = printers[own() % printers.size()];
                const auto job = store->ClaimNext(name, printer, now, lease);
                if (!job) {
                    std::this_thread::yield();
                    continue;
                }
                if (dying && dies == 1) {
                    --toDie;
                    return;
                }
                if (!store->Advance(job->id, name, State::kPrinting, ++clock))
                    continue;  // a dying instance's short lease may run out first
                {
                    const std::lock_guard lock(mutex);
                    printed[printer].push_back(job->id);
                    if (!printedBy.emplace(job->id, name).second)
                        throw std::runtime_error("job " + std::to_string(job->id) +
                                                 " reached a printer twice");
                }
                if (dying) {
                    --toDie;
                    ++ended;
                    return;
                }
                if (!store->Finish(job->id, name, State::kDone, {1, 1, "[]", "", ""}, ++clock))
                    throw std::runtime_error("a living instance lost a printing job");
                ++ended;
                if (own() % 4 == 0)
                    store->Release(name);
            }
        } catch (const std::exception& e) {
            failed = true;
            const std::lock_guard lock(mutex);
            errors.push_back(e.what());
        }
    };
    std::vector<std::thread> threads;
    for (int n = 0; n < 5; ++n)
        threads.emplace_back(instance, n, n == 3 ? 1 : n == 4 ? 2 : 0);
    for (std::thread& t : threads)
        t.join();
    ASSERT_TRUE(errors.empty()) << errors.front();

    for (const auto& [printer, ids] : printed)
        EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end())) << "printer " << printer;
    int held = 0;
    JobFilter all;
    all.limit = kJobs;
    for (const ServiceJob& job : store_->List(all)) {
        const auto by = printedBy.find(job.id);
        ASSERT_NE(by, printedBy.end()) << "job " << job.id << " was never printed";
        const bool dead =
            by->second == "instance-4" && job.state != State::kDone;  // its last job only
        EXPECT_EQ(job.state, dead ? State::kHeld : State::kDone) << "job " << job.id;
        held += dead ? 1 : 0;
    }
    EXPECT_EQ(toDie, 0);
    EXPECT_EQ(held, 1);
}

TEST_P(ServiceStoreTest, RequestsWithOneKeyAtOnceMakeOneJob) {
    std::vector<AddedJob> added(6);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < added.size(); ++i)
        threads.emplace_back([&, i] {
            const auto store = Open();
            added[i] = store->Add(Order("a", "job\n", "the-key"), kNow);
        });
    for (std::thread& t : threads)
        t.join();
    int created = 0;
    for (const AddedJob& a : added) {
        created += a.created ? 1 : 0;
        EXPECT_EQ(a.job.id, added[0].job.id);
    }
    EXPECT_EQ(created, 1);
    EXPECT_EQ(store_->List({}).size(), 1u);
}

TEST_P(ServiceStoreTest, OpeningMigratesOnceAndRefusesANewerSchema) {
    const std::int64_t id = AddJob("a");
    // Already current: opened again, the jobs are there.
    EXPECT_EQ(Open()->Get(id)->order.printer, "a");
    // A newer program's schema is left alone.
    Sql("INSERT INTO schema_version (version, applied_at) VALUES (" +
        std::to_string(NewestStoreVersion() + 1) + ", 0)");
    EXPECT_EQ(CodeOf([&] { Open(); }), "Q953");
}

TEST_P(ServiceStoreTest, InstancesOpeningAFreshDatabaseAtOnceMigrateItOnce) {
    if (Postgres()) {
        url_ = server_->NewDatabase();
    } else {
        url_ = "sqlite:" + (dir_ / "fresh.sqlite3");
    }
    std::vector<std::string> codes(6);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < codes.size(); ++i)
        threads.emplace_back([&, i] { codes[i] = CodeOf([&] { Open()->Totals(); }); });
    for (std::thread& t : threads)
        t.join();
    for (const std::string& code : codes)
        EXPECT_EQ(code, "");
    // Each step once (a second run of a step would have failed on its tables).
    const auto store = Open();
    EXPECT_EQ(store->Add(Order("a"), kNow).job.id, 1);
}

INSTANTIATE_TEST_SUITE_P(Databases, ServiceStoreTest, testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

TEST(ServiceStoreOpen, TheUrlNamesTheDatabase) {
    const TempDir dir;
    // No URL: quern.sqlite3 in the state folder, made when missing.
    const std::string state = dir / "state/deeper";
    OpenServiceStore("", state)->Add(Order("a"), kNow);
    EXPECT_TRUE(std::filesystem::exists(state + "/quern.sqlite3"));
    OpenServiceStore("sqlite://" + (dir / "b.sqlite3"), dir.Path())->Totals();
    EXPECT_TRUE(std::filesystem::exists(dir / "b.sqlite3"));

    const struct {
        std::string url;
        std::string code;
    } cases[] = {
        {"mysql://user:secret@localhost/jobs", "Q954"},
        {"sqlite:", "Q954"},
        {"postgresql://quern@127.0.0.1/x?no_such_setting=1", "Q954"},
        {"sqlite:" + (dir / "no/such/folder/x.sqlite3"), "Q950"},
        {"sqlite:" + dir.Write("not-a-database", std::string(4096, 'x')), "Q950"},
        // Nothing listens there.
        {"postgresql://quern:secret@127.0.0.1:" + std::to_string(FreeLoopbackPort()) +
             "/x?connect_timeout=2",
         "Q952"},
        {"postgres://quern@127.0.0.1:" + std::to_string(FreeLoopbackPort()) +
             "/x?password=secret&connect_timeout=2",
         "Q952"},
        {"postgresql://quern:secret@[::1/x", "Q954"},
    };
    for (const auto& c : cases) {
        try {
            OpenServiceStore(c.url, dir.Path());
            ADD_FAILURE() << c.url << " opened";
        } catch (const QuernError& e) {
            EXPECT_EQ(e.Code(), c.code) << c.url;
            EXPECT_EQ(e.message().Text().find("secret"), std::string::npos)
                << "a password is never shown: " << e.message().Text();
        }
    }
}

// The server goes away under a working store and comes back: calls meanwhile fail with a
// code, and the first call after (a write or a read) works, on a new connection in place of
// every one the server dropped.
TEST(ServiceStoreOutage, CallsFailWithACodeUntilTheServerIsBack) {
    PostgresServer server;
    ASSERT_EQ(server.Start(), "");
    const std::string url = server.NewDatabase();
    const auto store = OpenServiceStore(url, "");
    const std::int64_t first = store->Add(Order("a"), kNow).job.id;
    ASSERT_EQ(store->ClaimNext("x", "a", kNow, kLease)->id, first);
    // Calls at once, so that the store keeps several connections.
    const auto fillPool = [&] {
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i)
            threads.emplace_back([&] {
                for (int n = 0; n < 20; ++n)
                    store->Totals();
            });
        for (std::thread& t : threads)
            t.join();
    };

    fillPool();
    ASSERT_EQ(server.Stop(), "");
    EXPECT_EQ(CodeOf([&] { store->Add(Order("a"), kNow); }), "Q952");
    EXPECT_EQ(CodeOf([&] { store->Get(first); }), "Q952");
    EXPECT_EQ(CodeOf([&] { store->Progress(first, "x", 1, 0); }), "Q952");
    EXPECT_EQ(CodeOf([&] { OpenServiceStore(url, ""); }), "Q952");
    ASSERT_EQ(server.Restart(), "");
    EXPECT_EQ(store->Get(first)->instance, "x") << "what was committed is kept";

    // Back before any call found it gone: the connections kept are all dead.
    for (const bool writeFirst : {true, false}) {
        SCOPED_TRACE(writeFirst ? "a write first" : "a read first");
        fillPool();
        ASSERT_EQ(server.Stop(), "");
        ASSERT_EQ(server.Restart(), "");
        if (writeFirst) {
            EXPECT_TRUE(store->Progress(first, "x", 2, 1));
        } else {
            EXPECT_EQ(store->Get(first)->labelsDone, 1);
        }
    }
    EXPECT_TRUE(store->Advance(first, "x", State::kPrinting, kNow));
    EXPECT_GT(store->Add(Order("a"), kNow).job.id, first);
    EXPECT_EQ(store->Totals().jobs[State::kQueued], 1);
}

}  // namespace
}  // namespace quern::test
