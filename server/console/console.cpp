/*
 * Serves the operators' web console and its JSON API under /console, on a thread pool of its own.
 * Requests enter at answer, which needs the operators file to exist; api then sends a sign-in to
 * signIn, and checks session, token and role before it hands any other request to a handler as a
 * Call. A player's change becomes a Plan through kPlanners, runs on the account inside the store's
 * update, and is written to the audit trail afterwards. Sessions and sign-in limits live in
 * Console and are shared by concurrent requests, while accounts, promo codes and the trail live in
 * the AccountStore.
 */
#include "server/console/console.h"

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <climits>
#include <functional>
#include <span>

#include "core/roster.h"
#include "core/utils_my.h"
#include "platform/text/numbers.h"
#include "platform/text/utf.h"
#include "server/admin.h"
#include "server/console/audit.h"
#include "server/console/operators.h"
#include "server/console/pages.h"
#include "server/log.h"
#include "server/report_events.h"
#include "server/shop_offers.h"

namespace skarm::server::console {

using Json = nlohmann::json;

namespace {

constexpr std::string_view kCookie = "skarm_console";
constexpr int kPageSize = 20;

// Every console answer: never cached, never framed, never sniffed into another type.
void secure(Reply& reply) {
  // json calls this for each JSON answer; a handler that builds its Reply directly, as staticPage,
  // setupPage and the metrics call do, must call it itself.
  reply.headers.emplace_back("Cache-Control", "no-store");
  reply.headers.emplace_back("X-Content-Type-Options", "nosniff");
  reply.headers.emplace_back("X-Frame-Options", "DENY");
  reply.headers.emplace_back("Referrer-Policy", "no-referrer");
  // This header has to stay the last one added: setupPage swaps the policy for its own by
  // overwriting headers.back().
  reply.headers.emplace_back("Content-Security-Policy",
                             "default-src 'self'; img-src 'self' data:; frame-ancestors 'none'; form-action 'self'");
}

// The replace handler turns invalid UTF-8 into the replacement character. The default handler
// would throw, and one bad byte in a stored device text would then make the whole player
// impossible to show.
std::string dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

Reply json(int status, const Json& body) {
  Reply reply(status, dump(body), true);
  secure(reply);
  return reply;
}

Reply failure(int status, const std::string& message) { return json(status, Json{{"error", message}}); }

// The text promises that nothing was changed, so it fits failed reads and writes the store did not
// take. Once a change is made, a missing trail entry is told by "recorded": false instead.
Reply unavailable() { return failure(503, "the database does not answer; nothing was changed"); }

// The value of one cookie of the Cookie header.
std::string cookieValue(std::string_view header, std::string_view name) {
  // Each round cuts one pair off the front, so the loop ends when the header is used up. The first
  // pair with the name wins, and a header without it gives an empty string.
  while (!header.empty()) {
    const size_t end = header.find(';');
    std::string_view pair = header.substr(0, end);
    header = end == std::string_view::npos ? std::string_view() : header.substr(end + 1);
    while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
    // The '=' must follow the name directly: for "skarm_console2=x" the character at index 13 is
    // '2', so that cookie is not taken for skarm_console.
    if (pair.size() > name.size() && pair.substr(0, name.size()) == name && pair[name.size()] == '=')
      return std::string(pair.substr(name.size() + 1));
  }
  return {};
}

// The value of a hex digit in either case, or -1, which percentDecoded uses to tell a real escape
// from a stray '%'.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// '+' is a space and %XX a byte; a '%' without two hex digits stays as it is.
std::string percentDecoded(std::string_view raw) {
  std::string out;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '+') {
      out += ' ';
    } else if (raw[i] == '%' && i + 2 < raw.size() && hexDigit(raw[i + 1]) >= 0 && hexDigit(raw[i + 2]) >= 0) {
      // "%41" gives 4 * 16 + 1 = 65, the letter A. The two digits are then skipped here and the
      // '%' by the loop's own step.
      out += static_cast<char>(hexDigit(raw[i + 1]) * 16 + hexDigit(raw[i + 2]));
      i += 2;
    } else {
      out += raw[i];
    }
  }
  return out;
}

// One member of the query string, decoded.
std::string queryValue(std::string_view query, std::string_view name) {
  while (!query.empty()) {
    const size_t end = query.find('&');
    std::string_view pair = query.substr(0, end);
    // The query is moved on before the name is compared, so the continue below cannot loop on the
    // same pair.
    query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
    const size_t eq = pair.find('=');
    // Names are compared as sent, without decoding. A name without '=' gives an empty text, the
    // same as a missing one, so callers cannot tell the two apart; of repeated names the first
    // counts.
    if (pair.substr(0, eq) != name) continue;
    return eq == std::string_view::npos ? std::string() : percentDecoded(pair.substr(eq + 1));
  }
  return {};
}

// A member that must be an integer in [low, high]; nullopt (and `error`) otherwise. nlohmann's
// own conversion would wrap a large number silently.
std::optional<int64_t> integerMember(const Json& body, const char* key, int64_t low, int64_t high, std::string& error) {
  auto it = body.find(key);
  // A missing member gives nullopt and leaves `error` as it was, so callers must look at `error`
  // to tell "not sent" from "sent but wrong".
  if (it == body.end()) return std::nullopt;
  std::optional<int64_t> value;
  // The unsigned test has to come first, because is_number_integer is true for unsigned numbers
  // too. The parser keeps 5 as unsigned and -5 as signed; 5.0 is a floating-point number, matches
  // neither branch and is refused below.
  if (it->is_number_unsigned()) {
    const uint64_t v = it->get<uint64_t>();
    // A number above INT64_MAX leaves `value` empty and so ends in the range error, where a plain
    // cast would have made it negative.
    if (v <= static_cast<uint64_t>(INT64_MAX)) value = static_cast<int64_t>(v);
  } else if (it->is_number_integer()) {
    value = it->get<int64_t>();
  }
  if (!value || *value < low || *value > high) {
    error = std::string(key) + " must be a whole number from " + std::to_string(low) + " to " + std::to_string(high);
    return std::nullopt;
  }
  return value;
}

// A member of another type counts as missing, so callers need only one check.
std::optional<std::string> stringMember(const Json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// The ids whose tag is `tag`: the tag is the id shifted left by 8 bits in 32, so ids that
// differ by a multiple of 2^24 share it.
std::vector<int32_t> idsOfTag(std::string_view tag) {
  // The position of a symbol is its digit in base 14. "#2PP" reads as 1, 4, 4: 1 * 196 + 4 * 14 +
  // 4 = 256, and 256 / 256 is id 1.
  static constexpr std::string_view kSymbols = "0289PYLQGRJCUV";
  if (tag.size() < 2 || tag[0] != '#' || tag.size() > 12) return {};
  int64_t n = 0;
  for (char c : tag.substr(1)) {
    const size_t digit = kSymbols.find(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    // Any symbol outside the alphabet makes the text no tag at all, and the empty list leads
    // searchPlayers to answer with no players rather than an error.
    if (digit == std::string_view::npos) return {};
    n = n * 14 + static_cast<int64_t>(digit);
    // Checked after every digit, so n stays small enough that the next multiplication cannot
    // overflow 64 bits.
    if (n > INT32_MAX) return {};
  }
  // The shift by 8 leaves the low byte zero, so a number that 256 does not divide comes from no
  // id.
  if (n <= 0 || n % 256 != 0) return {};
  std::vector<int32_t> ids;
  // Adds back the bits the shift dropped: "#2PP" gives 1, 16777217, 33554433 and so on, 128 ids in
  // all. The counter has 64 bits, so stepping past INT32_MAX ends the loop instead of overflowing.
  for (int64_t id = n / 256; id <= INT32_MAX; id += int64_t{1} << 24) ids.push_back(static_cast<int32_t>(id));
  return ids;
}

// What a search text is when the operator did not say: "#..." a tag, digits an id, anything
// else the start of a name.
std::string guessedSearch(const std::string& q) {
  if (!q.empty() && q[0] == '#') return "tag";
  // A player whose name is all digits is therefore found by name only with by=name. An empty text
  // passes this test by and counts as the start of a name.
  if (!q.empty() && std::all_of(q.begin(), q.end(), [](char c) { return c >= '0' && c <= '9'; })) return "id";
  return "name";
}

// The short form for the search list; showPlayer builds the full one. Names are UTF-16 in the
// account and have to become UTF-8 for JSON.
Json summaryJson(const AccountSummary& a) {
  return Json{{"id", a.id},
              {"tag", toUtf8(UtilsMy::IdToTag(a.id))},
              {"name", toUtf8(a.name)},
              {"trophies", a.trophies},
              {"banned", a.banned},
              {"deviceId", a.deviceId},
              {"createdAt", a.createdAt}};
}

// Used for both sides of a balance change, so a trail entry shows all three numbers even when only
// one was sent.
Json balancesJson(const StoredAccount& a) {
  return Json{{"coins", a.coins}, {"gems", a.gems}, {"trophies", a.trophies}};
}

Json boxesJson(const StoredAccount& a) { return Json{{"lastFreeBox", a.lastFreeBox}, {"lastBigBox", a.lastBigBox}}; }

// The one spelling of a player in the trail. showPlayer and exportPlayer search for this exact
// text, so entries written under another spelling would no longer be found.
std::string playerTarget(int32_t id) { return "player " + std::to_string(id); }

Json auditJson(const AuditEntry& e) {
  // Parses without exceptions: a text that is not valid JSON is shown as a plain string, so one
  // odd entry does not spoil the whole list.
  auto parsed = [](const std::string& text) {
    Json j = Json::parse(text, nullptr, false);
    return j.is_discarded() ? Json(text) : j;
  };
  return Json{{"id", e.id},
              {"at", e.at},
              {"who", e.who},
              {"action", e.action},
              {"target", e.target},
              {"before", parsed(e.before)},
              {"after", parsed(e.after)}};
}

// One change of a player: what it does to the account, and what the trail keeps of it.
struct Plan {
  // changePlayer sets this to the last part of the path before the planner runs; a planner
  // overwrites it only when the trail should say something else, as planFighter does.
  std::string action;
  // Must assign `before` and `after` afresh and take everything it needs by value, because the
  // store may run it more than once and on a newer state of the account.
  std::function<void(StoredAccount&, Json& before, Json& after)> apply;
  // Why the account as it is now refuses the change; empty: it does not.
  std::function<std::string(const StoredAccount&)> refuse;
  // A view, not a copy: the names stay with the Console, and a Plan must not outlive the request
  // it serves.
  std::span<const std::u16string> developerNames;  // the names only a developer's account takes
};

// Each reads the request's body into a plan, or returns why it cannot.
std::string planBan(const Json& body, Plan& plan, bool ban) {
  auto reason = stringMember(body, "reason");
  // Only a ban must say why. An unban may carry a reason too, and one that is not a string is
  // treated as not sent.
  if (ban && (!reason || reason->empty())) return "a ban needs a reason";
  if (reason && reason->size() > 500) return "a reason has at most 500 bytes";
  plan.apply = [ban, reason](StoredAccount& a, Json& before, Json& after) {
    before = {{"banned", a.banned}};
    a.banned = ban;
    after = {{"banned", a.banned}};
    // The reason is kept in the trail entry, not in the account; showPlayer reads it back from
    // there as banReason.
    if (reason) after["reason"] = *reason;
  };
  return {};
}

std::string planBalances(const Json& body, Plan& plan) {
  std::string error;
  auto coins = integerMember(body, "coins", 0, INT32_MAX, error);
  // Each number is read only while no error is set, so the operator is told of the first wrong
  // member and a later one cannot overwrite that message.
  auto gems = error.empty() ? integerMember(body, "gems", 0, INT32_MAX, error) : std::nullopt;
  auto trophies = error.empty() ? integerMember(body, "trophies", 0, INT32_MAX, error) : std::nullopt;
  if (!error.empty()) return error;
  if (!coins && !gems && !trophies) return "send coins, gems or trophies";
  // Sets absolute amounts, it does not add to them: {"gems": 50} on an account with 200 gems
  // leaves 50. Members not sent stay as they are. The casts lose nothing, since integerMember has
  // held the values to 0..INT32_MAX.
  plan.apply = [coins, gems, trophies](StoredAccount& a, Json& before, Json& after) {
    before = balancesJson(a);
    if (coins) a.coins = static_cast<int32_t>(*coins);
    if (gems) a.gems = static_cast<int32_t>(*gems);
    if (trophies) a.trophies = static_cast<int32_t>(*trophies);
    after = balancesJson(a);
  };
  return {};
}

std::string planFighter(const Json& body, Plan& plan) {
  auto key = stringMember(body, "key");
  const auto order = accountCharacterOrder();
  const std::u16string wanted = key ? fromUtf8(*key) : std::u16string();
  // The key is compared in UTF-16, as the game keeps it, and must be in accountCharacterOrder;
  // otherwise an account could come to own a key that showPlayer never lists.
  if (!key || std::find(order.begin(), order.end(), std::u16string_view(wanted)) == order.end())
    return "key must be one of the game's fighters";
  auto owned = body.find("owned");
  if (owned == body.end() || !owned->is_boolean()) return "owned must be true or false";
  const bool give = owned->get<bool>();
  // One path serves both directions, so the trail gets a name that tells them apart.
  plan.action = give ? "grant fighter" : "take fighter";
  // Owned fighters form a set: granting one already owned or taking one that is missing changes
  // nothing, and shows in the trail as equal `before` and `after`.
  plan.apply = [wanted, give, name = *key](StoredAccount& a, Json& before, Json& after) {
    before = {{"fighter", name}, {"owned", a.owned.count(wanted) > 0}};
    if (give) a.owned.insert(wanted);
    else a.owned.erase(wanted);
    after = {{"fighter", name}, {"owned", give}};
  };
  return {};
}

// The body is not looked at. Zero is the value for which showPlayer's readyAt gives 0, so both
// boxes show as ready at once.
std::string planResetBoxes(const Json&, Plan& plan) {
  plan.apply = [](StoredAccount& a, Json& before, Json& after) {
    before = boxesJson(a);
    a.lastFreeBox = 0;
    a.lastBigBox = 0;
    after = boxesJson(a);
  };
  return {};
}

std::string planRename(const Json& body, Plan& plan) {
  auto name = stringMember(body, "name");
  if (!name) return "send the new name";
  const std::u16string wanted = fromUtf8(*name);
  // The game's own rule for names, so the console cannot store one the game refuses; the
  // reserved names are checked again on the account itself, which may be a developer's.
  StoredAccount probe;
  // The probe is a developer so that a reserved name passes this first check; whether this player
  // may have it depends on the account, which is not loaded yet.
  probe.developer = true;
  if (std::string why = applyName(probe, wanted, plan.developerNames); !why.empty()) return "refused: " + why;
  // Runs inside the store's update on the account as it is then, and on a copy, so that a refused
  // name leaves the account untouched.
  plan.refuse = [wanted, names = plan.developerNames](const StoredAccount& a) {
    StoredAccount copy = a;
    std::string why = applyName(copy, wanted, names);
    return why.empty() ? why : "refused: " + why;
  };
  plan.apply = [wanted](StoredAccount& a, Json& before, Json& after) {
    before = {{"name", toUtf8(a.name)}};
    a.name = wanted;
    after = {{"name", toUtf8(a.name)}};
  };
  return {};
}

Json eventsJson(const std::vector<AccountEvent>& events) {
  // Starts as an array, so an account without events gives [] and not null.
  Json out = Json::array();
  for (const auto& e : events) out.push_back({{"at", e.at}, {"event", e.name}, {"value", e.value}});
  return out;
}

Json redemptionsJson(const std::vector<Redemption>& redemptions) {
  Json out = Json::array();
  for (const auto& r : redemptions) out.push_back({{"code", r.code}, {"at", r.at}});
  return out;
}

// The page still shows the account when only this part could not be read.
void addActivity(Json& player, AccountStore& store, int32_t id) {
  if (auto activity = store.activityOf(id, AccountStore::kRecentEvents)) {
    player["lastSeen"] = activity->lastSeen;
    player["events"] = eventsJson(activity->events);
  } else {
    player["activityError"] = "the last sighting and the recent events could not be read";
  }
}

// The list and the trail share this form, so a promo's `before` and `after` have the same members
// as the page's table.
Json promoJson(const PromoCode& p) {
  return Json{
      {"code", p.code}, {"coins", p.coins}, {"maxUses", p.maxUses}, {"expiresAt", p.expiresAt}, {"used", p.used}};
}

// A new promo code from the request's body, or why it cannot be one.
std::string promoOf(const Json& body, const std::string& code, PromoCode& promo) {
  std::string error;
  auto coins = integerMember(body, "coins", 1, INT32_MAX, error);
  // integerMember is silent about a missing member, but a promo cannot do without coins, so that
  // case gets its own message.
  if (!coins) return error.empty() ? "coins must be a whole number from 1" : error;
  auto uses = integerMember(body, "maxUses", 0, INT32_MAX, error);
  if (!error.empty()) return error;
  // The use limit is 0 when none was sent, and the expiry stays 0 unless a date follows. A changed
  // code is built from the body alone, so members left out do not keep their old values.
  promo = PromoCode{code, static_cast<int32_t>(*coins), static_cast<int32_t>(uses.value_or(0)), 0, 0};
  if (auto expires = stringMember(body, "expires"); expires && !expires->empty())
    if (!parseExpiryDate(*expires, promo.expiresAt)) return "expires must be a date YYYY-MM-DD";
  return {};
}

using Planner = std::string (*)(const Json& body, Plan& plan);
// The name here is the last part of the path, as in POST players/12/ban, and also the action in
// the trail unless the planner changes it. A new kind of change needs only a planner and a row.
const std::pair<std::string_view, Planner> kPlanners[] = {
    {"ban", [](const Json& body, Plan& plan) { return planBan(body, plan, true); }},
    {"unban", [](const Json& body, Plan& plan) { return planBan(body, plan, false); }},
    {"balances", planBalances},
    {"fighter", planFighter},
    {"reset-boxes", planResetBoxes},
    {"rename", planRename},
};

}  // namespace

// What one API request carries once it passed the sign-in checks.
struct Console::Call {
  // Only a reference, so a Call must not be kept after the request has been answered.
  const HttpRequest& request;
  Session session;
  // Always a JSON object: api starts with an empty one and refuses any other kind, so handlers can
  // look up members without checking first.
  Json body;
};

Console::Console(AccountStore& store, const Policy& policy, const Clock& clock, const Metrics& metrics,
                 std::string operatorsFile)
    : store_(store),
      policy_(policy),
      clock_(clock),
      metrics_(metrics),
      operatorsFile_(std::move(operatorsFile)),
      sessions_(clock),
      // Ten tries at once, then one every six seconds from an address; a name gets five,
      // then one every twelve, so a guesser spread over many addresses is slowed too.
      signInsPerAddress_(1.0 / 6, 10),
      signInsPerName_(1.0 / 12, 5) {}

void Console::attach(HttpServer& admin) {
  // Its own threads: a sign-in spends a tenth of a second on the password's hash, and the
  // store's calls wait for the database; neither may hold up /metrics or /healthz.
  WorkPoolLimits limits;
  // Up to four requests run in answer at the same time, so everything Console shares between them,
  // such as the sessions and the sign-in limits, has to bear concurrent use.
  limits.threads = 4;
  limits.maxQueued = 64;
  limits.maxWait = std::chrono::milliseconds(5000);
  // The number returned here ties the routes below to this pool. Their handlers hold `this`, so
  // the Console must live as long as the server can call them.
  const int pool = admin.addPool("skarm-console", limits);
  for (const char* method : {"GET", "POST", "DELETE"})
    admin.routePrefix(
        method, "/console", [this](const HttpRequest& request) { return answer(request); }, pool);
}

Reply Console::setupPage() const {
  std::string body(pageBody("setup.html"));
  Reply reply(503, body);
  reply.contentType = "text/html; charset=utf-8";
  secure(reply);
  // The page stands alone (nothing else is served), so its style is inline.
  reply.headers.back().second = "default-src 'none'; style-src 'unsafe-inline'; frame-ancestors 'none'";
  return reply;
}

Reply Console::staticPage(const std::string& path) const {
  // "/console/app.js" becomes "app.js", and the bare console path with or without its last slash
  // becomes the index page.
  std::string name = path == "/console" || path == "/console/" ? "index.html"
                                                               : path.substr(std::string("/console/").size());
  const std::string_view body = pageBody(name);
  if (body.empty()) return failure(404, "no such page");
  std::string type = "text/html; charset=utf-8";
  // The length is tested first because size() - 3 would wrap around for a shorter name and make
  // substr throw. The right type matters: with nosniff set, browsers refuse scripts and styles
  // sent as HTML.
  if (name.size() > 3 && name.substr(name.size() - 3) == ".js") type = "text/javascript; charset=utf-8";
  if (name.size() > 4 && name.substr(name.size() - 4) == ".css") type = "text/css; charset=utf-8";
  Reply reply(200, std::string(body));
  reply.contentType = type;
  secure(reply);
  return reply;
}

Reply Console::answer(const HttpRequest& request) {
  // Looked at on every request, so a file created at the configured path while the server runs
  // opens the console without a restart.
  struct stat info {};
  // Without operators nobody could sign in; the console then only says how to add one.
  if (operatorsFile_.empty() || stat(operatorsFile_.c_str(), &info) != 0) {
    if (request.path.rfind("/console/api/", 0) == 0)
      return failure(503,
                     "no operators file: run skarm-server operator add NAME --role editor --operators FILE, "
                     "then start the server with --operators FILE");
    return setupPage();
  }
  // 13 is the length of "/console/api/", so api sees "players/12/ban" without the prefix.
  if (request.path.rfind("/console/api/", 0) == 0) return api(request, request.path.substr(13));
  if (request.method != "GET") return failure(404, "not found");
  return staticPage(request.path);
}

Reply Console::signIn(const HttpRequest& request) {
  Json body = Json::parse(request.body, nullptr, false);
  auto name = body.is_object() ? stringMember(body, "name") : std::nullopt;
  auto password = body.is_object() ? stringMember(body, "password") : std::nullopt;
  if (!name || !password) return failure(400, "send {\"name\": ..., \"password\": ...}");
  // Names that do not have an operator's form all become one text, so they share a single limit
  // and whatever was typed stays out of the log.
  const std::string shownName = validOperatorName(*name) ? *name : std::string("(not a name)");
  // Comes before the file is read and the password hashed, so refused tries stay cheap. The
  // address is asked first, and if it is refused the name's allowance is not touched.
  if (!signInsPerAddress_.allow(request.client) || !signInsPerName_.allow(shownName)) {
    logLine("console: sign-in of " + shownName + " from " + request.client + " refused: too many tries");
    Reply reply = failure(429, "too many sign-in tries; wait a minute");
    reply.headers.emplace_back("Retry-After", "60");
    return reply;
  }
  std::string error;
  // Read anew at every sign-in, so changes to the operators file count from the next sign-in on.
  auto operators = loadOperators(operatorsFile_, error);
  if (!operators) {
    logLine("console: " + error);
    return failure(503, "the operators file cannot be read; see the server's log");
  }
  const Operator* found = nullptr;
  for (const auto& o : *operators)
    if (o.name == *name) found = &o;
  // An unknown name still has its password passed through a check, and gets the same answer as a
  // wrong password, so the reply does not tell which of the two was wrong.
  if (!found) verifyNobody(*password);
  if (!found || !verifyPassword(found->hash, *password)) {
    logLine("console: sign-in of " + shownName + " from " + request.client + " refused: wrong name or password");
    return failure(401, "wrong name or password");
  }
  std::string id;
  Session session;
  if (!sessions_.start(found->name, found->role, id, session)) return failure(503, "no secure random numbers now");
  logLine("console: " + found->name + " signed in from " + request.client);
  // The token goes in the body because the page's script has to send it back as X-CSRF-Token; the
  // session id goes in an HttpOnly cookie that the script cannot read.
  Reply reply = json(200, Json{{"name", session.name}, {"role", roleName(session.role)}, {"csrf", session.csrf}});
  reply.headers.emplace_back("Set-Cookie", std::string(kCookie) + "=" + id +
                                               "; Path=/console; HttpOnly; SameSite=Strict; Max-Age=" +
                                               std::to_string(Sessions::kLifetimeSeconds));
  return reply;
}

Reply Console::api(const HttpRequest& request, const std::string& path) {
  // The one call that works without a session, so it must come before the checks below.
  if (path == "session" && request.method == "POST") return signIn(request);
  const std::string id = cookieValue(request.header("cookie"), kCookie);
  auto session = sessions_.use(id);
  if (!session) return failure(401, "sign in first");
  // Every method but GET counts as a change and needs the token, so a GET handler must not alter
  // accounts or promos.
  const bool change = request.method != "GET";
  if (change) {
    // The token comes back in a header a cross-site form cannot set, and must match this
    // session's; the SameSite cookie is the second lock on the same door.
    if (!sameSecret(request.header("x-csrf-token"), session->csrf))
      return failure(403, "the X-CSRF-Token header is missing or wrong");
    // The session path is left out so that a viewer can still sign out.
    if (path != "session" && session->role != Role::Editor) return failure(403, "a viewer cannot change anything");
  }
  Call call{request, *session, Json::object()};
  if (change && !request.body.empty()) {
    // Text that is not JSON gives a discarded value, which is no object either, so one test
    // catches both. An empty body leaves the empty object in place.
    call.body = Json::parse(request.body, nullptr, false);
    if (!call.body.is_object()) return failure(400, "the body must be a JSON object");
  }
  if (path == "session") return sessionCall(call, id);
  if (path == "metrics" && !change) {
    Reply reply(200, metrics_.render(store_.counters()));
    reply.contentType = "text/plain; version=0.0.4";
    secure(reply);
    return reply;
  }
  // 7 is the length of "players": the handler gets "" for the bare path and "/12/ban" for
  // "players/12/ban". The slash stays in front, and players relies on that.
  if (path == "players" || path.rfind("players/", 0) == 0) return players(call, path.substr(7));
  if (path == "promos" || path.rfind("promos/", 0) == 0) return promos(call, path.substr(6));
  if (path == "shop" && !change) return shop(call);
  if (path == "audit" && !change) return audit(call);
  return failure(404, "no such call");
}

Reply Console::sessionCall(Call& call, const std::string& id) {
  if (call.request.method == "DELETE") {
    sessions_.end(id);
    Reply reply = json(200, Json{{"signedOut", true}});
    // The path must match the one set at sign-in, or the browser would take this for another
    // cookie and keep the old one; Max-Age=0 makes it drop the cookie at once.
    reply.headers.emplace_back("Set-Cookie",
                               std::string(kCookie) + "=; Path=/console; HttpOnly; SameSite=Strict; Max-Age=0");
    return reply;
  }
  const Session& s = call.session;
  // Gives the token out again, so a page that was reloaded and lost it can go on without a new
  // sign-in.
  return json(200, Json{{"name", s.name}, {"role", roleName(s.role)}, {"csrf", s.csrf}});
}

// Called after the change is made, so false cannot undo anything; the callers that change
// something pass it on as "recorded".
bool Console::record(Call& call, const std::string& action, const std::string& target, const std::string& before,
                     const std::string& after) {
  return recordAudit(store_, clock_.nowSeconds(), "console:" + call.session.name, action, target, before, after);
}

Reply Console::players(Call& call, const std::string& rest) {
  const bool get = call.request.method == "GET";
  if (rest.empty()) return get ? searchPlayers(call) : failure(404, "no such call");
  const std::string tail = rest.substr(1);
  const size_t slash = tail.find('/');
  // Without a second slash `slash` is npos and the whole tail is the id: "12" gives id 12 and an
  // empty `what`, "12/ban" gives id 12 and "ban".
  auto id = parseInt32(std::string_view(tail).substr(0, slash));
  if (!id || *id <= 0) return failure(404, "a player is named by their numeric id");
  const std::string what = slash == std::string::npos ? std::string() : tail.substr(slash + 1);
  if (get && what.empty()) return showPlayer(call, *id);
  if (get && what == "export") return exportPlayer(call, *id);
  if (call.request.method == "POST" && what == "delete") return deletePlayer(call, *id);
  // Has to follow the delete case, since changePlayer takes any other word and looks it up in
  // kPlanners.
  if (call.request.method == "POST" && !what.empty()) return changePlayer(call, *id, what);
  return failure(404, "no such call");
}

Reply Console::searchPlayers(Call& call) {
  const std::string q = queryValue(call.request.query, "q");
  std::string by = queryValue(call.request.query, "by");
  const auto page = parseInt32(std::string_view(queryValue(call.request.query, "page")));
  // A missing, negative or unreadable page counts as the first. The upper bound keeps the offset
  // small: 99999 * 20 = 1999980 fits an int easily.
  const int pageNumber = page && *page > 0 && *page < 100000 ? *page : 0;
  if (q.size() > 256) return failure(400, "the search text is too long");
  if (by.empty() || by == "auto") by = guessedSearch(q);
  AccountQuery query;
  query.offset = pageNumber * kPageSize;
  // Page 2 asks for 21 accounts from offset 40; if all 21 come, `more` is true and the last is cut
  // off before the list is sent.
  query.limit = kPageSize + 1;  // one more tells whether a next page exists
  query.text = q;
  if (by == "id") {
    auto id = parseInt32(std::string_view(q));
    if (id && *id > 0) query.ids.push_back(*id);
  } else if (by == "tag") {
    query.ids = idsOfTag(q);
  } else if (by == "name") {
    query.by = AccountQuery::By::NamePrefix;
  } else if (by == "device") {
    query.by = AccountQuery::By::DeviceId;
  } else {
    return failure(400, "by is one of id, tag, name, device");
  }
  std::vector<AccountSummary> found;
  // An id or tag that cannot be read leaves no ids to look for, which is an empty result and not
  // an error, so the store is not asked.
  if (query.by != AccountQuery::By::Ids || !query.ids.empty()) {
    auto result = store_.searchAccounts(query);
    if (!result) return unavailable();
    found = std::move(*result);
  }
  const bool more = found.size() > static_cast<size_t>(kPageSize);
  if (more) found.resize(kPageSize);
  Json list = Json::array();
  for (const auto& a : found) list.push_back(summaryJson(a));
  return json(200, Json{{"by", by}, {"page", pageNumber}, {"more", more}, {"players", list}});
}

Reply Console::showPlayer(Call&, int32_t id) {
  auto account = store_.loadAccount(id);
  if (!account) return failure(404, "no player with id " + std::to_string(id));
  const StoredAccount& a = *account;
  Json fighters = Json::array();
  // Lists every fighter in the game's account order, owned or not, so the page can offer both
  // granting and taking. A key without a character entry shows the key itself as its name.
  for (auto key : accountCharacterOrder()) {
    const Character* c = findByFlagKey(key);
    fighters.push_back({{"key", toUtf8(key)},
                        {"name", c ? toUtf8(c->displayName) : toUtf8(key)},
                        {"owned", a.owned.count(std::u16string(key)) > 0}});
  }
  const int64_t now = clock_.nowSeconds();
  // A box never opened has 0 and is ready at 0, a time already past. Otherwise the wait is added:
  // opened at 1000 with a wait of 3600, it is ready at 4600.
  auto readyAt = [&](int64_t last, int64_t wait) { return last == 0 ? int64_t{0} : last + wait; };
  Json player = {{"id", a.id},
                 {"tag", toUtf8(UtilsMy::IdToTag(a.id))},
                 {"name", toUtf8(a.name)},
                 {"icon", toUtf8(a.icon)},
                 {"coins", a.coins},
                 {"gems", a.gems},
                 {"trophies", a.trophies},
                 {"banned", a.banned},
                 {"developer", a.developer},
                 {"createdAt", a.createdAt},
                 {"now", now},
                 {"boxes",
                  {{"lastFreeBox", a.lastFreeBox},
                   {"freeBoxReadyAt", readyAt(a.lastFreeBox, policy_.freeBoxSeconds)},
                   {"lastBigBox", a.lastBigBox},
                   {"bigBoxReadyAt", readyAt(a.lastBigBox, policy_.bigBoxSeconds)},
                   {"lastAdvertUnlock", a.lastAdvertUnlock},
                   {"lastTrophyWin", a.lastTrophyWin}}},
                 {"device",
                  {{"deviceId", a.device.deviceId},
                   {"systemLanguage", a.device.systemLanguage},
                   {"createdVersion", a.device.createdVersion},
                   {"deviceModel", a.device.deviceModel},
                   {"osVersion", a.device.osVersion}}},
                 {"fighters", fighters}};
  // The player's recent history as the trail holds it: what operators changed, and why.
  Json history = Json::array();
  // Asks for 50 to show at most 20, because the search also returns players whose id merely starts
  // the same. If the trail cannot be read, the player is still shown, with an empty history.
  if (auto entries = store_.listAudit(playerTarget(id), 0, 50)) {
    for (const auto& e : *entries) {
      if (e.target != playerTarget(id)) continue;  // "player 12" also finds "player 123"
      if (history.size() < 20) history.push_back(auditJson(e));
      // Only the first ban entry that carries a reason fills banReason, and it is looked for
      // beyond the 20 shown. It is also set for an account no longer banned, so "banned" alone
      // tells the present state.
      if (e.action == "ban" && !player.contains("banReason")) {
        Json after = Json::parse(e.after, nullptr, false);
        if (after.is_object() && after.contains("reason")) player["banReason"] = after["reason"];
      }
    }
  }
  player["history"] = history;
  addActivity(player, store_, id);
  return json(200, player);
}

Reply Console::exportPlayer(Call& call, int32_t id) {
  auto account = store_.loadAccount(id);
  if (!account) return failure(404, "no player with id " + std::to_string(id));
  Json changes = Json::array();
  auto entries = store_.listAudit(playerTarget(id), 0, 10000);
  // Stricter than showPlayer, which goes on without the parts it could not read: here a missing
  // part fails the whole export.
  if (!entries) return unavailable();
  for (const auto& e : *entries)
    if (e.target == playerTarget(id)) changes.push_back(auditJson(e));
  // An export that leaves out what is held would answer a privacy request wrongly.
  auto activity = store_.activityOf(id, AccountStore::kRecentEvents);
  if (!activity) return unavailable();
  // What the command line's "admin show" prints, member for member, then what operators
  // did to the account, and what the game did with it.
  Json out = {{"account", Json::parse(adminAccountJson(*account), nullptr, false)},
              {"tag", toUtf8(UtilsMy::IdToTag(id))},
              {"operatorChanges", changes},
              {"lastSeen", activity->lastSeen},
              {"recentEvents", eventsJson(activity->events)},
              {"promoRedemptions", redemptionsJson(activity->redemptions)}};
  // An export changes nothing, but it hands out a player's data and so leaves an entry. The empty
  // objects keep both sides valid JSON for auditJson.
  record(call, "export", playerTarget(id), "{}", "{}");
  Reply reply = json(200, out);
  reply.headers.emplace_back("Content-Disposition", "attachment; filename=\"player-" + std::to_string(id) + ".json\"");
  return reply;
}

Reply Console::changePlayer(Call& call, int32_t id, const std::string& what) {
  const auto planner = std::find_if(std::begin(kPlanners), std::end(kPlanners),
                                    [&](const auto& p) { return p.first == what; });
  if (planner == std::end(kPlanners)) return failure(404, "no such change");
  // The action starts as the path's last word, and the two functions are empty until the planner
  // sets them. Only planRename sets `refuse`.
  Plan plan{what, {}, {}, developerNames_};
  if (std::string refusal = planner->second(call.body, plan); !refusal.empty()) return failure(400, refusal);
  // `before` and `after` are what the change's last run saw and made: the store may run it
  // more than once.
  Json before, after;
  bool found = false;
  std::string refusal;
  auto change = [&](StoredAccount& a) {
    // Noted before anything else, since the callback running at all is what proves the account
    // exists; below it separates a 404 from a store that failed.
    found = true;
    // Assigned on every run, so a refusal from an earlier run does not linger when the account has
    // changed in between.
    refusal = plan.refuse ? plan.refuse(a) : std::string();
    if (!refusal.empty()) return false;
    plan.apply(a, before, after);
    return true;
  };
  if (!store_.updateAccount(id, change))
    return found ? unavailable() : failure(404, "no player with id " + std::to_string(id));
  if (!found) return failure(404, "no player with id " + std::to_string(id));
  // Must come before the recording: a refused change has altered nothing and may not enter the
  // trail.
  if (!refusal.empty()) return failure(400, refusal);
  const bool recorded = record(call, plan.action, playerTarget(id), dump(before), dump(after));
  logLine("console: " + call.session.name + " made " + plan.action + " on " + playerTarget(id));
  Json out = {{"done", plan.action}, {"before", before}, {"after", after}, {"recorded", recorded}};
  // Still answered with 200, because an error would invite the operator to make a change again
  // that already took effect.
  if (!recorded) out["warning"] = "the change is made, but the audit trail did not take it";
  return json(200, out);
}

Reply Console::deletePlayer(Call& call, int32_t id) {
  // The id typed again, so that a stray click cannot delete a player.
  std::string error;
  auto confirm = integerMember(call.body, "confirm", 1, INT32_MAX, error);
  // Missing, malformed and mismatched ids all get this one message, so the text in `error` is not
  // used.
  if (!confirm || *confirm != id) return failure(400, "send {\"confirm\": ID} with the player's id");
  // Loaded before the deletion because the trail keeps the account's full text as `before`;
  // afterwards there would be nothing left to read.
  auto account = store_.loadAccount(id);
  if (!account) return failure(404, "no player with id " + std::to_string(id));
  if (!store_.deleteAccount(id)) return unavailable();
  const bool recorded = record(call, "delete", playerTarget(id), adminAccountJson(*account), "{}");
  logLine("console: " + call.session.name + " deleted " + playerTarget(id));
  return json(200, Json{{"done", "delete"}, {"recorded", recorded}});
}

Reply Console::promos(Call& call, const std::string& rest) {
  if (call.request.method == "GET" && rest.empty()) {
    auto list = store_.listPromos();
    if (!list) return unavailable();
    Json out = Json::array();
    for (const auto& p : *list) out.push_back(promoJson(p));
    return json(200, Json{{"now", clock_.nowSeconds()}, {"promos", out}});
  }
  // Only two changes exist: POST promos creates or changes a code, and POST promos/expire ends
  // one. Both take the code from the body, not the path, so it may contain any characters.
  if (call.request.method != "POST" || (!rest.empty() && rest != "/expire")) return failure(404, "no such call");
  auto code = stringMember(call.body, "code");
  if (!code || code->empty() || code->size() > 256) return failure(400, "a promo code has 1 to 256 bytes");
  // Read before the write: it decides between "create" and "change", is the `before` side of the
  // entry, and is what an expiry starts from.
  auto existing = store_.findPromo(*code);
  PromoCode promo;
  std::string action;
  if (rest == "/expire") {
    if (!existing) return failure(404, "no such promo code");
    promo = *existing;
    // Ends the code by its date and does not remove it; its coins and use limit are written back
    // as they were.
    promo.expiresAt = clock_.nowSeconds();
    action = "expire promo";
  } else {
    if (std::string refusal = promoOf(call.body, *code, promo); !refusal.empty()) return failure(400, refusal);
    action = existing ? "change promo" : "create promo";
  }
  if (!store_.putPromo(promo)) return unavailable();
  // Read back so that `after` shows what the store now holds, its count of uses included, which
  // promoOf always sets to 0. If the reading fails, the values sent stand in.
  auto stored = store_.findPromo(*code);
  const Json before = existing ? promoJson(*existing) : Json(nullptr);
  const Json after = promoJson(stored ? *stored : promo);
  const bool recorded = record(call, action, "promo " + *code, dump(before), dump(after));
  return json(200, Json{{"done", action}, {"before", before}, {"after", after}, {"recorded", recorded}});
}

Reply Console::shop(Call&) {
  const int64_t now = clock_.nowSeconds();
  Json days = Json::array();
  // Today and the 30 days after it, each looked at for the same time of day as now.
  for (int day = 0; day <= 30; ++day) {
    const int64_t at = now + int64_t{day} * 86400;
    Json offers = Json::array();
    // With fewer than three offers configured offersOfDay is not called, and each day comes back
    // with an empty list.
    if (policy_.shopOffers.size() >= 3) {
      for (const ShopOffer& offer : offersOfDay(policy_, at)) {
        const Character* c = findByFlagKey(offerCharacter(offer));
        Json o = {{"name", toUtf8(offer.name)}, {"price", offer.price}};
        // The game shows an offer only by a fighter's name it knows; anything else would be
        // an empty slot on the phone.
        if (!c || !c->playable) o["refused"] = "the game has no fighter named " + toUtf8(offer.name);
        else o["fighter"] = toUtf8(c->displayName);
        offers.push_back(o);
      }
    }
    // The start of the day in UTC: 100000 % 86400 is 13600, which gives 86400. Adding 86400 before
    // the second remainder keeps the result right for times before 1970, where % is negative.
    days.push_back({{"day", at - ((at % 86400) + 86400) % 86400}, {"offers", offers}});
  }
  auto table = [](const PrizeTable& t) {
    return Json{{"coinsWeight", t.coinsWeight},        {"coinsMin", t.coinsMin}, {"coinsMax", t.coinsMax},
                {"gemsWeight", t.gemsWeight},          {"gemsMin", t.gemsMin},   {"gemsMax", t.gemsMax},
                {"characterWeight", t.characterWeight}};
  };
  Json characters = Json::array();
  for (const auto& c : policy_.boxCharacters) characters.push_back(toUtf8(c));
  return json(200, Json{{"now", now},
                        {"days", days},
                        {"boxes",
                         {{"freeBoxSeconds", policy_.freeBoxSeconds},
                          {"bigBoxSeconds", policy_.bigBoxSeconds},
                          {"bigBoxGoldPrice", policy_.bigBoxGoldPrice},
                          {"bigBoxGemsPrice", policy_.bigBoxGemsPrice},
                          {"smallBox", table(policy_.smallBox)},
                          {"bigBox", table(policy_.bigBox)},
                          {"boxCharacters", characters}}}});
}

Reply Console::audit(Call& call) {
  const std::string q = queryValue(call.request.query, "q");
  const std::string beforeText = queryValue(call.request.query, "before");
  int64_t before = 0;
  const auto parsed = std::from_chars(beforeText.data(), beforeText.data() + beforeText.size(), before);
  // The whole text must be a number from 0 up: "12x", a negative or an empty text all count as 0,
  // the value showPlayer also passes to start from the beginning.
  if (parsed.ec != std::errc() || parsed.ptr != beforeText.data() + beforeText.size() || before < 0) before = 0;
  if (q.size() > 256) return failure(400, "the search text is too long");
  auto entries = store_.listAudit(q, before, 50);
  if (!entries) return unavailable();
  Json out = Json::array();
  for (const auto& e : *entries) out.push_back(auditJson(e));
  // A full page of 50 is taken to mean there is more, without counting, so the page after it may
  // turn out empty.
  return json(200, Json{{"entries", out}, {"more", entries->size() == 50}});
}

}  // namespace skarm::server::console
