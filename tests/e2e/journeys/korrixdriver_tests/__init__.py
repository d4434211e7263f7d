"""The journey driver's own tests: what it computes without an X server (file formats, pixels,
servers on loopback, the parsing of the window system's answers, the page objects' readings of
a screenshot). Run from tests/e2e/journeys: python3 -m unittest discover -s korrixdriver_tests -t ."""
