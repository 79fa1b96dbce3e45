#include "menu/loading.h"

#include "core/protocol.h"
#include "core/roster.h"
#include "core/store_keys.h"
#include "core/stored_prefs.h"
#include "menu/game_context.h"
#include "net/server_requests.h"
#include "platform/device/device_info.h"
#include "platform/engine/engine.h"
#include "platform/engine/fields.h"
#include "platform/engine/object.h"
#include "platform/store/keep_wait.h"
#include "platform/store/store_system.h"
#include "platform/text/numbers.h"
#include "platform/text/utf.h"
#include "platform/ui/elements.h"

namespace skarm {

bool Loading::hasToken() const {
  StoredPrefs prefs(prefStore(engine()), utils);
  return prefs.getString(keys::Token).size() == static_cast<size_t>(protocol::TokenLength);
}

void Loading::start() {
  if (earlyLogin_ || hasToken()) startRoutine(Login());
  else startRoutine(createAccount());
}

bool Loading::sendLoginEarly() {
  if (earlyLogin_ || !hasToken()) return false;
  if (dataFolder.empty()) dataFolder = gameContext().dataFolder;
  StoredPrefs prefs(prefStore(engine()), utils);
  earlyLogin_ = requestLogin(engine(), deviceFields(), prefs.getString(keys::Token));
  return true;
}

void Loading::awake() {
  if (dataFolder.empty()) dataFolder = gameContext().dataFolder;
}

void Loading::visitFields(FieldVisitor& v) {
  v.field("bannedpanel", bannedpanel);
  v.field("loading", loading);
  v.field("UpdatePanel", UpdatePanel);
  v.field("noConnectionPanel", noConnectionPanel);
  v.field("noConnectionText", noConnectionText);
  v.field("versionApk", versionApk);
}

DeviceFields Loading::deviceFields() const { return deviceFieldsOf(dataFolder, versionApk); }

DeviceFields Loading::deviceFieldsOf(const std::string& folder, std::u16string_view version) {
  const DeviceInfo device = DeviceInfo::read(folder);
  return DeviceFields{device.deviceUniqueIdentifier, device.systemLanguage, std::u16string(version), device.deviceModel,
                      device.operatingSystem};
}

void Loading::show(std::u16string_view progress) {
  if (loading) loading->text = std::u16string(progress);
}

Routine Loading::createAccount() {
  // The install's identifier is made first, so the proof below keeps it along with the probe:
  // a device that loses the token after all still names itself the same way next time.
  const DeviceFields device = deviceFields();
  // The account is made only where its token can be kept: a device that cannot save now (a
  // full disk, a store it may not write, a browser that refuses its IndexedDB) would make one
  // on the server at every start and keep none of them. So the store proves it can keep a
  // commit before anything is sent.
  if (const auto proof = prefStore(engine()).proveWritableAndKept(); !co_await waitUntilKept(proof)) {
    showStorageProblem(*proof);
    co_return;
  }
  const Answer<std::u16string> token = co_await requestCreate(engine(), device);
  // Not reached: logging in with an empty token could only fail, so the creation is tried
  // again instead; there is no token yet to lose.
  if (!token) {
    showNoConnection(Step::Create);
    co_return;
  }
  StoredPrefs prefs(prefStore(engine()), utils);
  prefs.setString(keys::Token, *token);
  // The token is the account's only key: a start-up that cannot keep it stops here, since
  // going on would make another account at every start and keep none of them. Kept means
  // kept where the next start reads it, not only committed in a browser page's memory.
  if (const auto kept = prefStore(engine()).saveAndKeep(); !co_await waitUntilKept(kept)) {
    showStorageProblem(*kept);
    co_return;
  }
  startRoutine(Login());
}

void Loading::showStorageProblem(const SaveKeeping& failed) {
  engine().logError("the account's token cannot be kept: " + failed.why());
  if (noConnectionPanel) {
    noConnectionPanel->setActive(true);
    if (Object* retry = noConnectionPanel->findChild("RetryButton")) retry->setActive(false);
  }
  if (noConnectionText) {
    noConnectionText->text = failed.full() ? u"The device's storage is full.\nFree some space and start the game again."
                                           : u"The game cannot save on this device:\n" + fromUtf8(failed.why());
  }
}

Routine Loading::Login() {
  show(u"10%");
  StoredPrefs prefs(prefStore(engine()), utils);
  const DeviceFields device = deviceFields();
  show(u"20%");
  show(u"30%");
  const std::u16string token = prefs.getString(keys::Token);
  // Sent before the first frame, or now; either way exactly once for this attempt.
  const AnswerAwaiter<Account> login = earlyLogin_ ? *earlyLogin_ : requestLogin(engine(), device, token);
  earlyLogin_.reset();
  const Answer<Account> received = co_await login;

  show(u"40%");
  if (noConnectionPanel) noConnectionPanel->setActive(false);
  if (received.refusedFor(RefusalReason::Banned)) {
    if (bannedpanel) bannedpanel->setActive(true);
    co_return;
  }
  // A reply that is no account (nothing arrived, or something else answered) leaves the
  // store and the token as they are. The retry starts where a new start would: a token that
  // is no token (a proxy's error page stored by the creation) cannot log in, so the account
  // is created again.
  if (!received) {
    const bool validToken = prefs.getString(keys::Token).size() == static_cast<size_t>(protocol::TokenLength);
    showNoConnection(validToken ? Step::Login : Step::Create);
    co_return;
  }
  account = *received;
  if (account.code == protocol::AccountCodeUpdateRequired) {
    if (UpdatePanel) UpdatePanel->setActive(true);
    co_return;
  }

  prefs.setString(keys::Tag, UtilsMy::IdToTag(account.ID));
  prefs.setString(keys::Coins, formatInt(account.coins));
  prefs.setString(keys::Gems, formatInt(account.gems));
  prefs.setInt(keys::Trophies, account.trophies);
  // The flags go over in four groups, each after its progress step is shown.
  auto storeFlags = [&](int percent) {
    for (const Character& c : roster())
      if (c.loginPercent == percent) prefs.setString(c.flagKey, *account.flag(c.flagKey));
  };
  show(u"50%");
  storeFlags(50);
  show(u"60%");
  storeFlags(60);
  show(u"70%");
  storeFlags(70);
  show(u"80%");
  storeFlags(80);
  show(u"90%");
  prefs.setString(keys::NamePlayer, account.name);
  prefs.setString(keys::PlayerIcon, account.icon);
  show(u"100%");
  engine().loadScene("MenuScene");
}

int Loading::retryDelay(int failures) {
  if (failures <= 1) return 1;
  if (failures > 6) return kMaxRetrySeconds;
  return std::min(kMaxRetrySeconds, 1 << (failures - 1));
}

void Loading::showNoConnection(Step failed) {
  failedStep_ = failed;
  waitingForConnection_ = true;
  ++failures_;
  if (noConnectionPanel) noConnectionPanel->setActive(true);
  const int seconds = retryDelay(failures_);
  engine().log("no connection to the game server; retrying in " + std::to_string(seconds) + " s");
  startRoutine(retryLater(seconds));
}

Routine Loading::retryLater(int seconds) {
  for (int left = seconds; left > 0; --left) {
    if (noConnectionText)
      noConnectionText->text = u"No connection to the game server.\nRetrying in " + formatInt(left) + u" s";
    co_await waitSeconds(1.0f);
  }
  tryAgain();
}

void Loading::Retry() {
  if (!waitingForConnection_) return;
  // Drops the pending automatic retry; the attempt below replaces it.
  stopAllRoutines();
  tryAgain();
}

void Loading::tryAgain() {
  if (!waitingForConnection_) return;
  // The panel stays up while the attempt runs, so a slow server does not make it flicker.
  waitingForConnection_ = false;
  if (noConnectionText) noConnectionText->text = u"No connection to the game server.\nConnecting...";
  startRoutine(failedStep_ == Step::Create ? createAccount() : Login());
}

}  // namespace skarm
