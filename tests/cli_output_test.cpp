// The command's output writers on their own: a table aligns by display width.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cli/output.h"

namespace {

using kelvoran::cli::Cell;
using kelvoran::cli::Column;

// What a writer puts out for these rows, widths fitted to them.
std::string Table(const std::vector<Column>& columns, const std::vector<std::vector<Cell>>& rows) {
    std::FILE* file = std::tmpfile();
    {
        kelvoran::cli::Output out(file);
        const auto writer =
            kelvoran::cli::TableWriter(out, columns, kelvoran::cli::FittingWidths(columns, rows), false);
        for (const auto& row : rows) writer->Write(row);
        out.Flush();
    }
    std::rewind(file);
    std::string text;
    for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
    std::fclose(file);
    return text;
}

Cell Text(std::string text) { return Cell{std::move(text), false, {}}; }

TEST(CommandTable, AlignsByDisplayWidth) {
    const std::vector<Column> columns = {{"text", "text", false}, {"n", "n", true}};
    EXPECT_EQ(Table(columns, {{Text("\u98DF\u54C1"), Text("1")},     // two wide characters: four columns
                              {Text("e\u0301te\u0301"), Text("2")},  // combining marks take none
                              {Text("abcd"), Text("3")}}),
              "text  n\n"
              "\u98DF\u54C1  1\n"
              "e\u0301te\u0301   2\n"
              "abcd  3\n");
}

TEST(CommandTable, EscapesWhatATerminalActsOn) {
    const std::vector<Column> columns = {{"text", "text", false}, {"n", "n", true}};
    EXPECT_EQ(Table(columns, {{Text("a\tb"), Text("1")}, {Text("\x1b[2J"), Text("2")}}),
              "text     n\n"
              "a\\tb     1\n"
              "\\x1b[2J  2\n");
}

}  // namespace
