"""The seeds of a fuzz target, written into the corpus/ folder beside the
script that makes them."""

import os


def write_corpus(script, seeds):
    folder = os.path.join(os.path.dirname(os.path.abspath(script)), "corpus")
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
