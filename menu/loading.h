// The loading scene's controller: makes sure this device has an account on the game server,
// logs in with the stored token, copies the account into the device store and goes on to
// the menu. A progress text counts from 10% to 100% on the way.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/records.h"
#include "core/utils_my.h"
#include "net/server_requests.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/routine.h"

namespace skarm {

class Object;
class SaveKeeping;
class Text;

class Loading : public ComponentOf<Loading> {
 public:
  static constexpr const char* kTypeName = "Loading";

  // Set in the scene.
  Ref<Object> bannedpanel;
  Ref<Text> loading;
  Ref<Object> UpdatePanel;
  // The state shown while the server cannot be reached, with its message and retry button.
  Ref<Object> noConnectionPanel;
  Ref<Text> noConnectionText;
  // Where DeviceInfo keeps the install's identifier: the game context's data folder, taken
  // at awake, since it belongs to the device rather than to the scene.
  std::string dataFolder;

  Account account;
  UtilsMy utils;
  static constexpr std::u16string_view kClientVersion = u"1.0";
  std::u16string versionApk = std::u16string(kClientVersion);

  // Longest pause between automatic retries, in seconds; they start at 1 s and double.
  static constexpr int kMaxRetrySeconds = 30;

  void start() override;
  void awake() override;
  void visitFields(FieldVisitor& v) override;

  Routine createAccount();
  Routine Login();
  // Sends the login the loading screen is about to send, before its first frame, where a
  // token is stored: its round trip then overlaps whatever comes before that frame (opening
  // the window). The login reads this reply instead of sending its own; a retry sends anew.
  // True when it was sent.
  bool sendLoginEarly();

  // The retry button of the no-connection panel: tries again at once.
  void Retry();
  bool waitingForConnection() const { return waitingForConnection_; }
  // Seconds until the next automatic retry, while waiting for the connection.
  int nextRetrySeconds() const { return retryDelay(failures_); }

  // What a login says about this device, for any screen that logs in again.
  static DeviceFields deviceFieldsOf(const std::string& dataFolder, std::u16string_view version);

 private:
  enum class Step { Create, Login };

  DeviceFields deviceFields() const;
  void show(std::u16string_view progress);
  void showNoConnection(Step failed);
  void showStorageProblem(const SaveKeeping& failed);
  void tryAgain();
  Routine retryLater(int seconds);
  static int retryDelay(int failures);

  bool hasToken() const;

  std::optional<AnswerAwaiter<Account>> earlyLogin_;
  Step failedStep_ = Step::Login;
  bool waitingForConnection_ = false;
  int failures_ = 0;
};

}  // namespace skarm
