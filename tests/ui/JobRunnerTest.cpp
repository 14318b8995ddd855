// The job runner: jobs run one at a time in order off the window thread; their progress and
// their ends reach the window thread in order; cancel, hold, equal keys and WhenIdle.
#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include "WindowTestSupport.h"
#include "ui/JobRunner.h"

namespace vorlane {
namespace {

const char* EndName(JobEnd end) {
    switch (end) {
    case JobEnd::Finished:
        return "finished";
    case JobEnd::Failed:
        return "failed";
    case JobEnd::Cancelled:
        return "cancelled";
    }
    // Reached only by a value outside the three named ends; with no default case, a compiler can
    // warn about an end added later.
    return "?";
}

// What the window thread saw, in the order it saw it.
struct Seen {
    std::vector<std::string> lines;
    void Add(const std::string& line) {
        // A call from another thread is marked instead of refused, so the comparison with the
        // expected lines fails and shows which callback strayed.
        const bool onWindowThread =
            QThread::currentThread() == QCoreApplication::instance()->thread();
        lines.push_back(onWindowThread ? line : line + " (off the window thread)");
    }
};

// A job that reports each step and then does `tail` (throw, wait, nothing).
Job Steps(Seen& seen, const std::string& name, std::vector<std::string> steps,
          std::function<void(JobControl&)> tail = {}) {
    // The steps and the tail are copied into the job, but seen is held by reference and must
    // outlive it. The run function never touches seen; it reports through the control, and only
    // the two callbacks write lines.
    Job job;
    job.run = [steps, tail](JobControl& control) {
        for (const std::string& step : steps) {
            control.Progress(step);
        }
        if (tail) {
            tail(control);
        }
    };
    job.progress = [&seen, name](const std::string& text) { seen.Add(name + " " + text); };
    job.finished = [&seen, name](JobEnd end, const std::string& error) {
        seen.Add(name + " " + EndName(end) + (error.empty() ? "" : ": " + error));
    };
    return job;
}

TEST(JobRunner, EndsProgressAndOrderOnTheWindowThread) {
    const struct {
        const char* name;
        std::function<void(JobRunner&, Seen&)> drive;
        std::vector<std::string> expected;
    } cases[] = {
        {"a job finishes after its progress, jobs in the order started",
         [](JobRunner& runner, Seen& seen) {
             runner.Start(Steps(seen, "A", {"1", "2"}));
             runner.Start(Steps(seen, "B", {"1"}));
         },
         {"A 1", "A 2", "A finished", "B 1", "B finished"}},
        {"a job that throws fails with its error, and the next one still runs",
         [](JobRunner& runner, Seen& seen) {
             runner.Start(
                 Steps(seen, "A", {"1"}, [](JobControl&) { throw std::runtime_error("坏了"); }));
             runner.Start(Steps(seen, "B", {}));
         },
         {"A 1", "A failed: 坏了", "B finished"}},
        {"a job cancelled while it waits never runs",
         [](JobRunner& runner, Seen& seen) {
             // The gate keeps A running, so B is certainly still waiting when it is cancelled. A
             // shared future is used because a std::function needs a callable that can be copied.
             std::promise<void> gate;
             auto opened = gate.get_future().share();
             runner.Start(Steps(seen, "A", {"1"}, [opened](JobControl&) { opened.wait(); }));
             const int b = runner.Start(Steps(seen, "B", {"1"}));
             runner.Cancel(b);
             gate.set_value();
         },
         {"A 1", "A finished", "B cancelled"}},
        {"a running job that sees the cancel stops where it asked and ends cancelled",
         [](JobRunner& runner, Seen& seen) {
             // Two signals fix the order: started says that A is running, and ready lets it go on
             // only after the cancel. The first question therefore already gets yes, and "A 2" is
             // never reported.
             std::promise<void> started;
             auto ready = std::make_shared<std::promise<void>>();
             auto cancelled = ready->get_future().share();
             const int a =
                 runner.Start(Steps(seen, "A", {"1"}, [&started, cancelled](JobControl& control) {
                     started.set_value();
                     cancelled.wait();
                     for (int step = 2; step < 5; ++step) {
                         if (control.CancelRequested()) {
                             return;
                         }
                         control.Progress(std::to_string(step));
                     }
                 }));
             started.get_future().wait();
             runner.Cancel(a);
             ready->set_value();
         },
         {"A 1", "A cancelled"}},
        {"a cancel the job never asks about does not change its end",
         [](JobRunner& runner, Seen& seen) {
             // The same two signals, but this tail never asks whether it was cancelled, so its
             // work is complete and its end is "finished".
             std::promise<void> started;
             auto ready = std::make_shared<std::promise<void>>();
             auto cancelled = ready->get_future().share();
             const int a = runner.Start(Steps(seen, "A", {}, [&started, cancelled](JobControl&) {
                 started.set_value();
                 cancelled.wait();
             }));
             started.get_future().wait();
             runner.Cancel(a);
             ready->set_value();
         },
         {"A finished"}},
        {"a job whose key already waits is dropped; the running one does not count",
         [](JobRunner& runner, Seen& seen) {
             // A must have left the queue before B arrives with the same key, hence the wait for
             // started. B is then the waiting job that makes C a duplicate.
             std::promise<void> started;
             std::promise<void> gate;
             auto opened = gate.get_future().share();
             Job a = Steps(seen, "A", {}, [&started, opened](JobControl&) {
                 started.set_value();
                 opened.wait();
             });
             a.key = "k";
             runner.Start(std::move(a));
             started.get_future().wait();
             Job b = Steps(seen, "B", {});
             b.key = "k";
             EXPECT_NE(runner.Start(std::move(b)), 0);
             Job c = Steps(seen, "C", {});
             c.key = "k";
             // Zero means the job was not taken. None of its callbacks run, so no line for C is
             // expected.
             EXPECT_EQ(runner.Start(std::move(c)), 0);
             gate.set_value();
         },
         {"A finished", "B finished"}},
        {"held, no job begins until released; a cancelled one ends at once",
         [](JobRunner& runner, Seen& seen) {
             runner.SetHeld(true);
             runner.Start(Steps(seen, "A", {"1"}));
             const int b = runner.Start(Steps(seen, "B", {"1"}));
             // B is cancelled while A is still held, yet its end is reported in its turn, after
             // A's.
             runner.Cancel(b);
             // Long enough for a worker that ignored the hold to have run A.
             test::WaitFor([] { return false; }, 100);
             // Marks the moment of release among the lines; a line from A above it would show that
             // the hold was ignored.
             seen.Add("released");
             runner.SetHeld(false);
         },
         {"released", "A 1", "A finished", "B cancelled"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JobRunner runner;
        Seen seen;
        c.drive(runner, seen);
        // The lines are compared only once the runner has nothing left to do, so a late extra
        // callback is caught as well.
        ASSERT_TRUE(test::WaitFor([&runner] { return !runner.Busy(); }));
        EXPECT_EQ(seen.lines, c.expected);
    }
}

TEST(JobRunner, WhenIdleRunsAfterTheLastEndAndAtOnceWhenIdle) {
    JobRunner runner;
    Seen seen;
    runner.WhenIdle([&seen] { seen.Add("idle at once"); });
    runner.Start(Steps(seen, "A", {"1"}));
    // Queued while A is unfinished, so it waits for A's end. Starting B from inside it makes the
    // runner busy again before the next step gets its turn.
    runner.WhenIdle([&seen, &runner] {
        seen.Add("idle after A");
        // A step that starts a job holds back the steps queued after it.
        runner.Start(Steps(seen, "B", {}));
    });
    runner.WhenIdle([&seen] { seen.Add("idle after B"); });
    // Only the first step has run by now. Ends and progress arrive on this same thread, so they
    // cannot get in before the wait below.
    EXPECT_EQ(seen.lines, (std::vector<std::string>{"idle at once"}));
    // Counting lines covers the queued steps as well as the jobs: three idle lines, two from A and
    // one from B.
    ASSERT_TRUE(test::WaitFor([&seen] { return seen.lines.size() == 6; }));
    EXPECT_EQ(seen.lines, (std::vector<std::string>{"idle at once", "A 1", "A finished",
                                                    "idle after A", "B finished", "idle after B"}));
}

} // namespace
} // namespace vorlane
