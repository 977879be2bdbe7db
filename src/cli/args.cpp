/*
 * Reads a command's arguments into Args and writes its usage text from the same Syntax lists.
 * Args::parse works in a fixed order: it looks for help, picks the sub-command word, and runs a
 * pre-pass that refuses flag and value mistakes with Russian messages. QCommandLineParser then
 * reads the options, after which come the rules between options and then the positional arguments.
 * Each option is stored under its full name ("--db"), and a flag is stored as one empty value, so
 * has() and value() work the same for both kinds.
 */
#include "cli/command.h"

#include <QCommandLineParser>
#include <QStringList>

#include <algorithm>
#include <charconv>

namespace kmt3::cli {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Puts `separator` between items and `last` before the final one: ({"a","b","c"}, ", ", " или ")
// gives "a, b или c". One item stands alone, and none gives an empty string.
std::string join(const std::vector<std::string>& items, const std::string& separator, const std::string& last) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : i + 1 == items.size() ? last : separator) + items[i];
    return text;
}

const Option* findOption(const Syntax& syntax, const std::string& name) {
    for (const auto& o : syntax.options)
        if (o.name == name) return &o;
    return nullptr;
}

// Digits with a minus sign or none; a minus before a zero ("-0", "-00") is
// no number written so, and would be taken for 0.
bool isWholeNumber(const std::string& text) {
    int value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A value beyond int's range sets a from_chars error, and text such as "12a" stops ptr short
    // of the end, so both are refused. A leading "+" is refused too, since from_chars does not
    // accept it.
    return !text.empty() && ec == std::errc() && ptr == text.data() + text.size() && !(value == 0 && text[0] == '-');
}

// "-json" is read as "--json", as the parser reads it.
std::string optionName(const std::string& arg) {
    const std::string name = arg.substr(0, arg.find('='));
    return name.rfind("--", 0) == 0 ? name : "-" + name;
}

// What QCommandLineParser cannot say in Russian is found first: a value given
// to a flag, and a value missing after the last option.
void checkValues(const Syntax& syntax, const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // After "--" everything is an argument, as QCommandLineParser also reads it; unknown names
        // below are left for the parser to report.
        if (a == "--") return;
        if (a.size() < 2 || a[0] != '-') continue;
        const std::string name = optionName(a);
        const Option* option = findOption(syntax, name);
        if (option == nullptr) continue;
        const bool inline_ = a.find('=') != std::string::npos;
        if (option->valueName.empty() && inline_)
            throw Failure(FailureKind::Usage, "параметр " + name + " не принимает значения");
        // An option with a value written without "=" takes the next argument, so a missing value
        // can only be caught when the option comes last.
        if (!option->valueName.empty() && !inline_) {
            if (i + 1 == args.size())
                throw Failure(FailureKind::Usage, "параметру " + name + " нужно значение " + option->valueName);
            // Skipping the value keeps text such as "-5" from being read as an option here:
            // "--institution -5" checks only "--institution".
            ++i;  // the value, whatever it looks like
        }
    }
}

std::string piece(const Option& o) { return o.name + (o.valueName.empty() ? "" : " " + o.valueName); }

bool inGroup(const std::vector<std::vector<std::string>>& groups, const std::string& name,
             const std::vector<std::string>** group) {
    for (const auto& g : groups)
        if (std::find(g.begin(), g.end(), name) != g.end()) {
            *group = &g;
            return true;
        }
    return false;
}

}  // namespace

Option databaseOption() {
    return {"--db", "ФАЙЛ", "база данных вместо DBKMT3.mdb рабочей папки"};
}

Option institutionOption(const std::string& description) { return {"--institution", "ID", description, true}; }

// When the option was given more than once, the last value wins; a flag yields its single empty
// value.
std::string Args::value(const std::string& option, const std::string& fallback) const {
    const auto it = values_.find(option);
    return it == values_.end() || it->second.empty() ? fallback : it->second.back();
}

std::vector<std::string> Args::values(const std::string& option) const {
    const auto it = values_.find(option);
    return it == values_.end() ? std::vector<std::string>{} : it->second;
}

// An absent option gives the fallback. parse checks only options marked integer; for other text
// that from_chars cannot read, `value` keeps the fallback.
int Args::intValue(const std::string& option, int fallback) const {
    const std::string text = value(option);
    if (text.empty()) return fallback;
    int value = fallback;
    std::from_chars(text.data(), text.data() + text.size(), value);  // checked by parse()
    return value;
}

// at() throws std::out_of_range for an index past the given arguments, as it would for an optional
// argument that was left out.
int Args::intArgument(std::size_t index) const {
    int value = 0;
    const std::string& text = arguments_.at(index);
    std::from_chars(text.data(), text.data() + text.size(), value);  // checked by parse()
    return value;
}

Args Args::parse(const std::vector<Syntax>& syntaxes, const std::vector<std::string>& args) {
    Args parsed;
    // Help is looked for before anything else, so "-h" is answered even on a line that would fail
    // every other check; a "-h" after "--" is an argument.
    for (const auto& a : args) {
        if (a == "--") break;
        if (a == "-h" || a == "--help" || a == "-help") {
            parsed.help_ = true;
            return parsed;
        }
    }

    // The sub-command, when the command has them.
    const Syntax* syntax = &syntaxes.front();
    std::vector<std::string> rest = args;
    // The first syntax decides. When it has a word, every call must begin with one of the words,
    // matched exactly; when it has none, the first syntax is the only one used.
    if (!syntax->word.empty()) {
        std::vector<std::string> words;
        for (const auto& s : syntaxes) words.push_back(s.word);
        // An option in first place counts as a missing word, and the message lists the words, for
        // example "add или delete".
        if (args.empty() || (!args.front().empty() && args.front()[0] == '-'))
            throw Failure(FailureKind::Usage, "не указана подкоманда: " + join(words, ", ", " или "));
        const auto it = std::find_if(syntaxes.begin(), syntaxes.end(), [&](const Syntax& s) { return s.word == args.front(); });
        if (it == syntaxes.end()) throw Failure(FailureKind::Usage, "неизвестная подкоманда «" + args.front() + "»");
        syntax = &*it;
        parsed.word_ = args.front();
        rest.erase(rest.begin());
    }

    // This runs before QCommandLineParser so that these two mistakes get the Russian messages
    // instead of the parser's own.
    checkValues(*syntax, rest);
    QCommandLineParser parser;
    // Agrees with optionName(): "-json" is the long option json, not the letters j, s, o and n.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const auto& o : syntax->options)
        parser.addOption(QCommandLineOption(qs(o.name.substr(2)), qs(o.description), qs(o.valueName)));
    QStringList list{QStringLiteral("kmt3-cli")};
    for (const auto& a : rest) list << qs(a);
    if (!parser.parse(list)) {
        // Because single-dash words are read as long options, "-x" gives the name "x" and is shown
        // as "-x", while "-foo" and "--foo" are both shown as "--foo".
        if (!parser.unknownOptionNames().isEmpty()) {
            const QString name = parser.unknownOptionNames().front();
            throw Failure(FailureKind::Usage,
                          "неизвестный параметр " + std::string(name.size() == 1 ? "-" : "--") + name.toStdString());
        }
        throw Failure(FailureKind::Usage, "неверная командная строка (" + parser.errorText().toStdString() + ")");
    }

    // optionNames() lists a name once for each time it was given, so a count above 1 means the
    // option was repeated.
    const QStringList found = parser.optionNames();
    for (const auto& o : syntax->options) {
        const QString key = qs(o.name.substr(2));
        if (!parser.isSet(key)) continue;
        if (!o.repeated && found.count(key) > 1)
            throw Failure(FailureKind::Usage, "параметр " + o.name + " указан больше одного раза");
        auto& values = parsed.values_[o.name];
        // A flag gets one empty string, because the parser returns no values for it; creating the
        // entry is what makes has() true.
        if (o.valueName.empty()) values.emplace_back();
        for (const auto& v : parser.values(key)) {
            // An empty value would otherwise stand for the option not given
            // (the working folder's database, the default folder).
            if (v.isEmpty())
                throw Failure(FailureKind::Usage, "значение " + o.valueName + " параметра " + o.name + " пусто");
            values.push_back(v.toStdString());
            if (o.integer && !isWholeNumber(values.back()))
                throw Failure(FailureKind::Usage,
                              "параметру " + o.name + " нужно целое число, а не «" + values.back() + "»");
        }
    }
    for (const auto& name : syntax->required)
        if (!parsed.has(name))
            throw Failure(FailureKind::Usage, "не указан параметр " + piece(*findOption(*syntax, name)));
    // Each oneOf group needs exactly one option: none and two or more get different messages.
    for (const auto& group : syntax->oneOf) {
        const auto given = std::count_if(group.begin(), group.end(), [&](const auto& n) { return parsed.has(n); });
        if (given == 0) throw Failure(FailureKind::Usage, "укажите один из параметров " + join(group, ", ", " или "));
        if (given > 1)
            throw Failure(FailureKind::Usage, "параметры " + join(group, ", ", " и ") + " не указываются вместе");
    }
    for (const auto& group : syntax->atMostOne)
        if (std::count_if(group.begin(), group.end(), [&](const auto& n) { return parsed.has(n); }) > 1)
            throw Failure(FailureKind::Usage, "параметры " + join(group, ", ", " и ") + " не указываются вместе");

    // Positional arguments match the syntax by position. Those past the given count must all be
    // optional, and any beyond the syntax's list are refused, naming the first extra one. So each
    // index in the two loops below lies within `wanted`.
    for (const auto& a : parser.positionalArguments()) parsed.arguments_.push_back(a.toStdString());
    const auto& wanted = syntax->arguments;
    for (std::size_t i = parsed.arguments_.size(); i < wanted.size(); ++i)
        if (!wanted[i].optional) throw Failure(FailureKind::Usage, "не указан аргумент " + wanted[i].name);
    if (parsed.arguments_.size() > wanted.size())
        throw Failure(FailureKind::Usage, "лишний аргумент «" + parsed.arguments_[wanted.size()] + "»");
    for (std::size_t i = 0; i < parsed.arguments_.size(); ++i)
        if (parsed.arguments_[i].empty()) throw Failure(FailureKind::Usage, "аргумент " + wanted[i].name + " пуст");
    for (std::size_t i = 0; i < parsed.arguments_.size(); ++i)
        if (wanted[i].integer && !isWholeNumber(parsed.arguments_[i]))
            throw Failure(FailureKind::Usage, wanted[i].name + " — целое число, а не «" + parsed.arguments_[i] + "»");
    return parsed;
}

// One synopsis line per syntax; the later lines are indented to line up under the text that
// follows the first line's label.
std::string Command::usage() const {
    const auto all = syntaxes();
    std::string text;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Syntax& s = all[i];
        std::string line = std::string(i == 0 ? "Использование: " : "               ") + "kmt3-cli " + name();
        if (!s.word.empty()) line += " " + s.word;
        std::vector<const std::vector<std::string>*> done;
        for (const auto& o : s.options) {
            const std::vector<std::string>* group = nullptr;
            // oneOf is asked first, so an option that is in both kinds of group is shown in its
            // oneOf group. A oneOf group prints as "(--a | --b X)", and an atMostOne group uses
            // square brackets instead.
            const bool one = inGroup(s.oneOf, o.name, &group);
            if (one || inGroup(s.atMostOne, o.name, &group)) {
                if (std::find(done.begin(), done.end(), group) != done.end()) continue;
                done.push_back(group);
                std::vector<std::string> pieces;
                for (const auto& n : *group) pieces.push_back(piece(*findOption(s, n)));
                line += " " + std::string(one ? "(" : "[") + join(pieces, " | ", " | ") + (one ? ")" : "]");
            } else if (std::find(s.required.begin(), s.required.end(), o.name) != s.required.end()) {
                line += " " + piece(o);
            } else {
                // An option that is neither grouped nor required goes in brackets, with " ..."
                // added when it may be repeated.
                line += " [" + piece(o) + (o.repeated ? " ..." : "") + "]";
            }
        }
        for (const auto& a : s.arguments) line += " " + (a.optional ? "[" + a.name + "]" : a.name);
        text += line + "\n";
    }
    text += description();

    if (!all.front().word.empty()) {
        text += "\nПодкоманды:\n";
        for (const auto& s : all) {
            std::string word = s.word;
            // Pads the word with spaces to at least 10 bytes and to at least 2 more than its own
            // length: "add" and "delete" both become 10 long, and a 9-letter word becomes 11.
            word.resize(std::max<std::size_t>(word.size() + 2, 10), ' ');
            std::string summary;
            for (const char c : s.summary)
                summary += c == '\n' ? "\n" + std::string(word.size() + 2, ' ') : std::string(1, c);
            text += "  " + word + summary + "\n";
        }
    }
    // An option or argument shared by several syntaxes is listed once, with the first description
    // met; arguments without a description are left out.
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& s : all) {
        for (const auto& o : s.options)
            if (std::none_of(rows.begin(), rows.end(), [&](const auto& r) { return r.first == piece(o); }))
                rows.emplace_back(piece(o), o.description);
        for (const auto& a : s.arguments)
            if (!a.description.empty() &&
                std::none_of(rows.begin(), rows.end(), [&](const auto& r) { return r.first == a.name; }))
                rows.emplace_back(a.name, a.description);
    }
    rows.emplace_back("-h, --help", "эта справка");
    text += "\nПараметры:\n";
    for (auto [left, right] : rows) {
        // Columns are counted in characters, not bytes: names may be Cyrillic.
        const auto width = QString::fromStdString(left).size();
        // Names are padded to 24 characters with at least two spaces. "--db ФАЙЛ" has 9 characters
        // and gets 15 spaces, so its description starts at column 26, where continuation lines are
        // indented too.
        left += std::string(static_cast<std::size_t>(std::max<qsizetype>(24 - width, 2)), ' ');
        std::string indented;
        for (const char c : right) indented += c == '\n' ? std::string("\n") + std::string(26, ' ') : std::string(1, c);
        text += "  " + left + indented + "\n";
    }
    return text;
}

// Picks the Russian plural by the last two digits of |n|: 11–14 take `many`; otherwise a last
// digit of 1 takes `one`, 2–4 takes `few`, and the rest take `many`. So 21 gives "21 строка", 112
// gives "112 строк" and 0 gives "0 строк".
std::string countOf(long long n, const char* one, const char* few, const char* many) {
    const long long tens = (n < 0 ? -n : n) % 100;
    const long long units = tens % 10;
    const char* noun = tens >= 11 && tens <= 14 ? many : units == 1 ? one : units >= 2 && units <= 4 ? few : many;
    return std::to_string(n) + " " + noun;
}

}  // namespace kmt3::cli
