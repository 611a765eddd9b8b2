"""The README's Python example shows what each line answers; this checks that it does."""
import os
import re
import unittest

import kelvoran

README = os.path.join(os.path.dirname(__file__), "..", "..", "..", "README.md")


class ReadmeExample(unittest.TestCase):
    def test_each_line_answers_what_it_shows(self):
        with open(README, encoding="utf-8") as file:
            text = file.read()
        block = re.search(r"```python\n(.*?)```", text, re.S)
        self.assertIsNotNone(block, "no Python example in the README")
        checked = 0
        for line in block.group(1).splitlines():
            code, _, shown = line.partition("#")
            if not shown.strip() or line.startswith("import"):
                continue
            self.assertEqual(repr(eval(code.strip(), {"kelvoran": kelvoran})), shown.strip(), line)
            checked += 1
        self.assertGreaterEqual(checked, 1)


if __name__ == "__main__":
    unittest.main()
