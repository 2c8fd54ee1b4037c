/*
 * Runs QtKeychain read, write and delete jobs on a worker thread of its own and waits for each
 * result, for at most the time-out. The constructor moves a context object onto that thread.
 * RunJob queues a job factory to the context; the job's finished signal fills a shared promise,
 * and the calling thread blocks on its future. The mutex lets one call at a time through, and
 * IsAvailable keeps its first probe answer in available_.
 */
#include "app/KeychainSecretStore.h"

#include <qt6keychain/keychain.h>

#include <future>
#include <memory>

namespace km {
namespace {

const QString kService = QStringLiteral("Kestrelmonde");

}  // namespace

KeychainSecretStore::KeychainSecretStore(std::chrono::milliseconds timeout) : timeout_(timeout) {
    worker_.setObjectName(QStringLiteral("SecretStore"));
    context_ = new QObject;
    context_->moveToThread(&worker_);
    // The context has no parent, so it is deleted when the worker's loop finishes.
    QObject::connect(&worker_, &QThread::finished, context_, &QObject::deleteLater);
    worker_.start();
}

KeychainSecretStore::~KeychainSecretStore() {
    // Ends the worker's event loop and joins the thread before the members are destroyed.
    worker_.quit();
    worker_.wait();
}

KeychainSecretStore::Outcome KeychainSecretStore::RunJob(std::function<QKeychain::Job*()> make) {
    // Shared, so that an answer arriving after the time-out still has a promise to fill.
    auto promise = std::make_shared<std::promise<Outcome>>();
    std::future<Outcome> future = promise->get_future();
    QMetaObject::invokeMethod(
        context_,
        [make = std::move(make), promise] {
            QKeychain::Job* job = make();
            // The job deletes itself after it finishes, so nothing else has to own it.
            job->setAutoDelete(true);
            QObject::connect(job, &QKeychain::Job::finished, [promise](QKeychain::Job* done) {
                Outcome outcome;
                // A time-out returns a default Outcome instead, whose error stays -1.
                outcome.error = int(done->error());
                if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done))
                    outcome.text = read->textData().toStdString();
                promise->set_value(std::move(outcome));
            });
            job->start();
        },
        Qt::QueuedConnection);
    // A late answer still reaches the shared promise, and is dropped.
    if (future.wait_for(timeout_) != std::future_status::ready)
        return {};
    return future.get();
}

bool KeychainSecretStore::IsAvailable() {
    std::lock_guard lock(mutex_);
    if (!available_) {
        // A key that is never written: a service that answers says it is
        // not there.
        Outcome probe = RunJob([] {
            auto* job = new QKeychain::ReadPasswordJob(kService);
            job->setKey(QStringLiteral("availability-probe"));
            return job;
        });
        // A time-out (-1) or any other error marks the service unavailable, and that answer is
        // kept for the rest of this object's life.
        available_ = probe.error == QKeychain::NoError || probe.error == QKeychain::EntryNotFound;
    }
    return *available_;
}

bool KeychainSecretStore::Read(const std::string& key, std::string& secret) {
    std::lock_guard lock(mutex_);
    Outcome outcome = RunJob([key] {
        auto* job = new QKeychain::ReadPasswordJob(kService);
        job->setKey(QString::fromStdString(key));
        return job;
    });
    // A missing entry, a time-out or any other error returns false and leaves secret unchanged.
    if (outcome.error != QKeychain::NoError)
        return false;
    secret = std::move(outcome.text);
    return true;
}

bool KeychainSecretStore::Write(const std::string& key, const std::string& secret) {
    std::lock_guard lock(mutex_);
    return RunJob([key, secret] {
               auto* job = new QKeychain::WritePasswordJob(kService);
               job->setKey(QString::fromStdString(key));
               job->setTextData(QString::fromStdString(secret));
               return job;
           }).error == QKeychain::NoError;
}

bool KeychainSecretStore::Remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    int error = RunJob([key] {
                    auto* job = new QKeychain::DeletePasswordJob(kService);
                    job->setKey(QString::fromStdString(key));
                    return job;
                }).error;
    // Removing a key that is not there still counts as success.
    return error == QKeychain::NoError || error == QKeychain::EntryNotFound;
}

}  // namespace km
