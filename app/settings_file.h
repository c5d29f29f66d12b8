// The settings as a file of the desktop's: read whole, and replaced whole by
// a file written beside it and renamed over it, so that whoever reads it,
// and whatever stops the writing, finds the old text or the new, never half.
#pragma once

#include <string>

#include "app/settings.h"

namespace ms {

class SettingsFile final : public SettingsStore {
 public:
  // The folder is made when the settings are first saved; UTF-8.
  explicit SettingsFile(std::string folder);

  std::string Where() const override { return path_; }
  bool Read(std::optional<std::string>& text, std::string& why) const override;
  bool Replace(const std::string& text, std::string& why) override;

 private:
  std::string folder_, path_;
};

}  // namespace ms
