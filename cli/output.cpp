#include "cli/output.h"

#include <utf8proc.h>

#include <algorithm>
#include <cerrno>

#include "cli/messages.h"
#include "host/utf.h"

namespace kelvoran::cli {

void Output::Write(std::string_view text) {
    if (text_) {
        text_->append(text);
        return;
    }
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) Fail();
}

void Output::Flush() {
    if (text_) return;
    if (std::fflush(file_) != 0) Fail();
}

// Reads errno as the failed stdio call left it, so nothing that could change errno may run between
// that call and this one.
void Output::Fail() const {
    if (errno == EPIPE) throw OutputClosed{};
    throw OutputFailed{errno};
}

std::string EchoedQuery(std::string_view query, bool cut) {
    std::size_t end = 0;
    for (std::size_t shown = 0; end < query.size() && shown < kEchoedQueryCharacters; ++shown) {
        host::NextUtf8(query, end);  // a byte that is no UTF-8 counts as a character
    }
    if (end >= query.size() && !cut) return std::string(query);
    return std::string(query.substr(0, std::min(end, query.size()))) + "\u2026";
}

std::size_t DisplayWidth(std::string_view utf8) {
    std::size_t width = 0;
    // The loop has no step of its own: NextUtf8 takes i by reference and must move it on, or the
    // loop would not end.
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = host::NextUtf8(utf8, i);
        // A sequence that does not decode counts as one column. The max keeps a negative width
        // from turning into a huge unsigned number.
        width += c ? static_cast<std::size_t>(std::max(0, utf8proc_charwidth(static_cast<utf8proc_int32_t>(*c)))) : 1;
    }
    return width;
}

namespace {

// Escapes only what JSON demands: the quotation mark, the backslash and control characters below
// 0x20. Bytes from 0x80 up pass unchanged, so UTF-8 text stays UTF-8.
std::string JsonString(std::string_view utf8) {
    std::string out = "\"";
    for (const char c : utf8) {
        if (c == '"' || c == '\\') {
            out += '\\';
            // The cast to unsigned char in the next test matters where char is signed: without it,
            // bytes of a multi-byte character would be negative and be escaped as control
            // characters.
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// RFC 4180: a field with a comma, a quotation mark or a line break is quoted, quotation marks doubled.
std::string CsvField(std::string_view text) {
    // Plain fields go out unquoted; a"b becomes "a""b".
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string out = "\"";
    for (const char c : text) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

// Tabs, line breaks and backslashes of a field escaped, so that each row stays one line of fields.
std::string TsvField(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace

std::string JsonObject(const std::vector<Column>& columns, const std::vector<Cell>& row) {
    std::string line = "{";
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (c > 0) line += ",";
        line += JsonString(columns[c].key) + ":";
        const Cell& cell = row[c];
        if (cell.strings) {
            std::string items;
            for (const std::string& item : *cell.strings) items += (items.empty() ? "" : ",") + JsonString(item);
            line += "[" + items + "]";
        } else if (cell.pairs) {
            std::string items;
            for (const auto& [first, second] : *cell.pairs) {
                items += (items.empty() ? "[" : ",[") + JsonString(first) + "," + JsonString(second) + "]";
            }
            line += "[" + items + "]";
        } else {
            line += !cell.text ? "null" : cell.number ? *cell.text : JsonString(*cell.text);
        }
    }
    return line + "}";
}

namespace {

class Json final : public RowWriter {
  public:
    Json(Output& out, std::vector<Column> columns) : out_(out), columns_(std::move(columns)) {}
    void Write(const std::vector<Cell>& row) override { out_.Write(JsonObject(columns_, row) + "\n"); }

  private:
    Output& out_;
    std::vector<Column> columns_;
};

class Delimited final : public RowWriter {
  public:
    Delimited(Output& out, const std::vector<Column>& columns, bool csv) : out_(out), csv_(csv) {
        std::vector<Cell> header;
        for (const Column& column : columns) header.push_back(Cell{column.key, false, {}});
        // The header takes the same path as a row, so its keys are escaped too. The virtual call
        // is resolved within this class, and out_ and csv_ are already set by then.
        Write(header);
    }
    void Write(const std::vector<Cell>& row) override {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c > 0) line += csv_ ? "," : "\t";
            // A cell without a figure becomes an empty field, which a reader cannot tell from an
            // empty text.
            const std::string text = row[c].text.value_or("");
            line += csv_ ? CsvField(text) : TsvField(text);
        }
        out_.Write(line + (csv_ ? "\r\n" : "\n"));
    }

  private:
    Output& out_;
    const bool csv_;
};

constexpr const char* kMarkOn = "\x1b[1;31m";
constexpr const char* kMarkOff = "\x1b[0m";

// Flags every highlighted byte first, so overlapping or touching ranges merge into one run: {0,2}
// and {2,4} on "apple" give one start before "a" and one end after "l". Ranges past the end are
// cut off. Marks must fall on character boundaries, or an escape sequence would split a character.
std::string Marked(const std::string& text, const std::vector<std::pair<std::size_t, std::size_t>>& marks) {
    std::vector<bool> marked(text.size(), false);
    for (const auto& [begin, end] : marks) {
        for (std::size_t i = begin; i < end && i < text.size(); ++i) marked[i] = true;
    }
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (marked[i] && (i == 0 || !marked[i - 1])) out += kMarkOn;
        out += text[i];
        if (marked[i] && (i + 1 == text.size() || !marked[i + 1])) out += kMarkOff;
    }
    return out;
}

// What a table shows of a cell before highlighting: nothing that a terminal acts on.
std::string Shown(const Cell& cell) { return Printable(cell.text.value_or("")); }

class Table final : public RowWriter {
  public:
    Table(Output& out, std::vector<Column> columns, std::vector<std::size_t> widths, bool marked)
        : out_(out), columns_(std::move(columns)), widths_(std::move(widths)), marked_(marked) {}
    void Write(const std::vector<Cell>& row) override {
        // Waiting for the first row means that a table without rows prints no heading either.
        if (!heading_written_) {
            std::vector<Cell> headings;
            for (const Column& column : columns_) headings.push_back(Cell{column.heading, false, {}});
            Line(headings);
            heading_written_ = true;
        }
        Line(row);
    }

  private:
    void Line(const std::vector<Cell>& row) {
        std::string line;
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            // Marks are byte offsets into the unescaped text, so they are applied only if
            // Printable changed nothing; otherwise they would point at the wrong bytes.
            const std::string plain = Shown(row[c]);
            // Marks count in the cell's own text: only record fields carry them, which need no escape.
            const std::string shown =
                marked_ && !row[c].marks.empty() && plain == row[c].text ? Marked(plain, row[c].marks) : plain;
            // Measured without the highlighting, whose escape sequences take up no columns.
            const std::size_t width = DisplayWidth(plain);
            // A cell wider than its column gets no padding and pushes the rest of its line right;
            // the comparison also keeps the unsigned subtraction from wrapping.
            const std::string padding(widths_[c] > width ? widths_[c] - width : 0, ' ');
            if (c > 0) line += "  ";
            line += columns_[c].right_aligned ? padding + shown : shown + (c + 1 < columns_.size() ? padding : "");
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out_.Write(line + "\n");
    }

    Output& out_;
    std::vector<Column> columns_;
    std::vector<std::size_t> widths_;
    const bool marked_;
    bool heading_written_ = false;
};

}  // namespace

std::unique_ptr<RowWriter> JsonWriter(Output& out, std::vector<Column> columns) {
    return std::make_unique<Json>(out, std::move(columns));
}

std::unique_ptr<RowWriter> DelimitedWriter(Output& out, std::vector<Column> columns, bool csv) {
    return std::make_unique<Delimited>(out, columns, csv);
}

std::unique_ptr<RowWriter> TableWriter(Output& out, std::vector<Column> columns, std::vector<std::size_t> widths,
                                       bool marked) {
    return std::make_unique<Table>(out, std::move(columns), std::move(widths), marked);
}

std::unique_ptr<RowWriter> WriterFor(Form form, Output& out, std::vector<Column> columns,
                                     std::vector<std::size_t> widths, bool marked) {
    switch (form) {
        case Form::kJson:
            return JsonWriter(out, std::move(columns));
        case Form::kTsv:
            return DelimitedWriter(out, std::move(columns), false);
        case Form::kCsv:
            return DelimitedWriter(out, std::move(columns), true);
        // The forms that are not rows also end up here. RecordWriter does this for kRaw, and it
        // prints nothing, since a Table stays silent until its first row.
        default:
            return TableWriter(out, std::move(columns), std::move(widths), marked);
    }
}

// Starts from the headings and widens by the rows, so no rows gives the heading widths. Each row
// needs a cell for every column.
std::vector<std::size_t> FittingWidths(const std::vector<Column>& columns, const std::vector<std::vector<Cell>>& rows) {
    std::vector<std::size_t> widths;
    for (const Column& column : columns) widths.push_back(DisplayWidth(column.heading));
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < columns.size(); ++c) widths[c] = std::max(widths[c], DisplayWidth(Shown(row[c])));
    }
    return widths;
}

}  // namespace kelvoran::cli
