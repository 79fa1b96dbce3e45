/*
 * Collects the identifier, model, system and language into one DeviceInfo. Each source that cannot
 * be read has a substitute, so read() still fills all four fields.
 */
#include "platform/device/device_info.h"

#include <sys/utsname.h>

#include <fstream>

#include "platform/text/utf.h"

namespace skarm {

namespace {

constexpr size_t kMaxModelBytes = 96;

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

std::string firstLine(const char* file) {
  std::ifstream in(file);
  std::string line;
  if (in) std::getline(in, line);
  // The line is cut to 96 bytes before trimming, so a space left at the cut goes too. A file that
  // cannot be opened gives "".
  return trimmed(line.substr(0, kMaxModelBytes));
}

// Firmware often leaves these in place of a real name.
bool meaningful(const std::string& name) {
  // The empty string in this list makes an unreadable file count as having no name.
  for (const char* filler : {"", "To be filled by O.E.M.", "To Be Filled By O.E.M.", "System Product Name",
                             "System manufacturer", "Default string", "None", "Not Applicable", "O.E.M."}) {
    if (name == filler) return false;
  }
  return true;
}

std::string modelName(const std::string& systemName) {
  const std::string vendor = firstLine("/sys/class/dmi/id/sys_vendor");
  std::string product = firstLine("/sys/class/dmi/id/product_name");
  // Without a usable product name the vendor is dropped too, giving for example "Linux PC".
  if (!meaningful(product)) return systemName + " PC";
  // Avoids naming the vendor twice: "Acme" with "Book 5" becomes "Acme Book 5", but "Acme Book 5"
  // stays as it is.
  if (meaningful(vendor) && product.rfind(vendor, 0) != 0) return vendor + " " + product;
  return product;
}

}  // namespace

DeviceInfo DeviceInfo::read(const std::string& dataFolder) {
  DeviceInfo info;
  info.deviceUniqueIdentifier = fromUtf8(installIdentifier(dataFolder));
  utsname names{};
  std::string systemName = "Linux";
  if (uname(&names) == 0) {
    systemName = names.sysname;
    info.operatingSystem = fromUtf8(std::string(names.sysname) + " " + names.release + " " + names.machine);
  } else {
    info.operatingSystem = u"Unknown OS";
  }
  info.deviceModel = fromUtf8(modelName(systemName));
  info.systemLanguage = languageFromLocale(messagesLocale());
  return info;
}

}  // namespace skarm
