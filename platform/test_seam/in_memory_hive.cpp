/*
 * Gives tests a private in-memory hive with its schema made, held as the process hive while the
 * object lives.
 */
#include "platform/in_memory_hive.h"

namespace kestrum::platform {

InMemoryHive::InMemoryHive() : db_(std::make_unique<SqliteDatabase>()) {
    opened_ = db_->OpenInMemory() && detail::EnsureHiveSchema(*db_);
    if (opened_) {
        detail::HoldHive(db_.get());
    }
}

InMemoryHive::~InMemoryHive() {
    if (opened_) {
        detail::HoldHive(nullptr);
    }
}

} // namespace kestrum::platform
