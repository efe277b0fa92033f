/*
 * Runs the fetch on a worker thread and moves one state, guarded by one mutex, from idle through
 * fetching, question and asking to done. The worker publishes its result only if the check was not
 * stopped meanwhile. stop() marks the check done before it cancels and joins the worker.
 */
#include "update/update_check.h"

#include "update/check_steps.h"
#include "update/host.h"

namespace quorvane::update {

UpdateCheck::UpdateCheck(FetchBounds bounds) : fetch_(std::make_unique<PageFetch>(bounds)) {}

// Joining here keeps the worker from touching fetch_ and mutex_ after they are destroyed.
UpdateCheck::~UpdateCheck() {
    stop();
}

void UpdateCheck::start(const std::optional<std::string>& host, std::function<void()> notify) {
    std::lock_guard lock(mutex_);
    if (state_ != State::idle || stopped_) {
        return;
    }
    if (!host) {
        state_ = State::done;
        ended_.notify_all();
        return;
    }
    state_ = State::fetching;
    worker_ = std::thread([this, url = updateUrl(*host), notify = std::move(notify)] {
        // The fetch runs outside the lock, so state(), answer() and stop() never wait on the
        // network.
        FetchResult result = fetch_->get(url);
        bool tell = false;
        {
            std::lock_guard workerLock(mutex_);
            failure_ = result.failure;
            // stop() sets done before it cancels, so a page that arrives after stop() is dropped
            // and notify is not called.
            if (state_ == State::fetching && !stopped_) {
                std::optional<std::string> question;
                if (result.ok()) {
                    question = questionFor(result.body);
                }
                if (question) {
                    message_ = std::move(*question);
                    page_ = std::move(result.body);
                    state_ = State::question;
                } else {
                    state_ = State::done;
                }
                tell = true;
            }
        }
        ended_.notify_all();
        if (tell && notify) {
            notify();
        }
    });
}

UpdateCheck::State UpdateCheck::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

bool UpdateCheck::takeQuestion() {
    std::lock_guard lock(mutex_);
    if (state_ != State::question) {
        return false;
    }
    state_ = State::asking;
    return true;
}

std::string UpdateCheck::message() const {
    std::lock_guard lock(mutex_);
    return message_;
}

std::string UpdateCheck::answer(bool yes) {
    std::lock_guard lock(mutex_);
    // Both question and asking are accepted, so answering without takeQuestion() also ends the
    // check.
    if (state_ != State::question && state_ != State::asking) {
        return {};
    }
    state_ = State::done;
    std::string page = std::move(page_);
    page_.clear();
    if (!yes) {
        return {};
    }
    return linkToOpen(page).value_or(std::string{});
}

bool UpdateCheck::wait(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return ended_.wait_for(lock, timeout, [this] {
        // idle does not count as ended: before start() the wait returns only on stop() or timeout.
        return stopped_ || (state_ != State::idle && state_ != State::fetching);
    });
}

FetchFailure UpdateCheck::failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

void UpdateCheck::stop() {
    {
        std::lock_guard lock(mutex_);
        // Setting stopped_ under the lock before cancel() means the worker sees it when it
        // finishes; a second stop() finds nothing to join.
        stopped_ = true;
        page_.clear();
        state_ = State::done;
    }
    fetch_->cancel();
    if (worker_.joinable()) {
        worker_.join();
    }
    ended_.notify_all();
}

} // namespace quorvane::update
