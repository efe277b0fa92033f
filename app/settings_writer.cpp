/*
 * Passes each value to the settings file only when one exists and writable() allows it; only the
 * first failed save of the run is written to err_.
 */
#include "app/settings_writer.h"

#include <ostream>

namespace quorvane::app {

void SettingsWriter::save(std::string_view table, std::string_view key, const std::string& value) {
    if (!file_ || !file_->writable())
        return;
    std::string error;
    if (!file_->save(table, key, value, error) && !reported_) {
        reported_ = true;
        err_ << "quorvane: the settings are not saved: " << error << std::endl;
    }
}

} // namespace quorvane::app
