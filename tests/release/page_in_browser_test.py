#!/usr/bin/env python3
"""The package's user-guide.html as a browser shows it: packs the package, unpacks
it into a fresh folder and opens the page there in headless Chromium, driven
through its DevTools protocol (over a pipe, no network port). Checks that

- the browser requests nothing but the page itself and data: URIs (no network,
  no other file), and nothing fails to load;
- the page has no script and no style sheet of its own file;
- it shows one picture for each picture the Markdown names, every one decoded
  (img.decode() succeeds, naturalWidth > 0), each of the size of the PNG file of
  that name in the package;
- every link inside the page leads to an element of the page, and no link leads
  elsewhere;

and writes two screenshots into SHOTS (outside the repository) for a person to
look at: the top of the page and the Veilpix pictures.

    page_in_browser_test.py --chromium CHROMIUM --shots DIR -- MAKE_DIST_COMMAND...

MAKE_DIST_COMMAND is make_dist.py with its arguments except --out.
"""
import argparse
import base64
import fcntl
import json
import os
import re
import select
import struct
import subprocess
import sys
import tempfile
import time

from release_checks import command_after_dashes, finish, unpacked_package

WIDTH, HEIGHT = 1000, 900
PATIENCE = 120  # seconds for the browser to answer; only ends a hung browser


class Browser:
    """Chromium with its DevTools protocol on file descriptors 3 (commands in) and
    4 (answers and events out), messages separated by a NUL byte."""

    def __init__(self, chromium, profile, log):
        commands_read, self.commands = os.pipe()
        self.answers, answers_write = os.pipe()

        def on_3_and_4():
            # Above 10 first, so that neither lands on the other's number.
            high = [fcntl.fcntl(fd, fcntl.F_DUPFD, 10) for fd in (commands_read, answers_write)]
            os.dup2(high[0], 3)
            os.dup2(high[1], 4)

        self.process = subprocess.Popen(
            [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--remote-debugging-pipe",
             "--user-data-dir=" + profile, "--no-first-run", "--no-default-browser-check", "--disable-extensions",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--hide-scrollbars", "--mute-audio", "about:blank"],
            stdin=subprocess.DEVNULL, stdout=log, stderr=log, pass_fds=(3, 4), preexec_fn=on_3_and_4)
        os.close(commands_read)
        os.close(answers_write)
        self.buffer = b""
        self.events = []
        self.next_id = 0

    def close(self):
        """Asks the browser to end, and ends it if it does not."""
        try:
            os.write(self.commands, json.dumps({"id": 0, "method": "Browser.close"}).encode() + b"\0")
            self.process.wait(timeout=30)
        except (OSError, subprocess.TimeoutExpired):
            self.process.kill()
            self.process.wait()
        os.close(self.commands)
        os.close(self.answers)

    def _message(self, deadline):
        while b"\0" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.answers], [], [], left)[0]:
                sys.exit("FAIL: the browser did not answer")
            chunk = os.read(self.answers, 1 << 20)
            if not chunk:
                sys.exit("FAIL: the browser ended")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def send(self, method, session=None, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        os.write(self.commands, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + PATIENCE
        while True:
            answer = self._message(deadline)
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    sys.exit(f"FAIL: {method}: {answer['error']}")
                return answer["result"]
            self.events.append(answer)

    def wait_for(self, method):
        deadline = time.monotonic() + PATIENCE
        while not any(event.get("method") == method for event in self.events):
            self.events.append(self._message(deadline))

    def evaluate(self, session, expression):
        result = self.send("Runtime.evaluate", session, expression=expression, awaitPromise=True,
                           returnByValue=True)
        if "exceptionDetails" in result:
            sys.exit(f"FAIL: the page's check failed: {result['exceptionDetails']}")
        return result["result"]["value"]


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", data[16:24])


def markdown_pictures(markdown):
    """The file name of each picture the Markdown shows, in order."""
    return re.findall(r"!\[[^\]]*\]\(([^)\s]+)\)", markdown)


# What the page tells about itself, computed in the page.
PAGE_FACTS = """(async () => {
  const images = Array.from(document.images);
  const decoded = await Promise.all(images.map(i => i.decode().then(() => true, () => false)));
  const ids = new Set(Array.from(document.querySelectorAll('[id]'), e => e.id));
  return {
    images: images.map((i, n) => ({alt: i.alt, decoded: decoded[n], width: i.naturalWidth, height: i.naturalHeight})),
    links: Array.from(document.querySelectorAll('a[href]'), a => a.getAttribute('href')),
    brokenLinks: Array.from(document.querySelectorAll('a[href^="#"]'), a => a.getAttribute('href'))
                   .filter(h => !ids.has(decodeURIComponent(h.slice(1)))),
    scripts: document.scripts.length,
    sheetFiles: Array.from(document.styleSheets, s => s.href).filter(h => h !== null),
    inlineRules: Array.from(document.styleSheets, s => s.cssRules.length).reduce((a, b) => a + b, 0),
    pictures: images.length ? (() => {
      const heading = document.getElementById('pictures') || images[0];
      const top = heading.getBoundingClientRect().top + window.scrollY;
      const last = images[images.length - 1].getBoundingClientRect();
      return {top: top, bottom: last.bottom + window.scrollY};
    })() : null,
  };
})()"""


def shoot(browser, session, path, clip=None):
    params = {"format": "png", "captureBeyondViewport": clip is not None}
    if clip:
        params["clip"] = dict(clip, scale=1)
    data = base64.b64decode(browser.send("Page.captureScreenshot", session, **params)["data"])
    with open(path, "wb") as f:
        f.write(data)
    return png_size(data)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--chromium", required=True)
    parser.add_argument("--shots", required=True)
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = command_after_dashes(args.command)
    os.makedirs(args.shots, exist_ok=True)

    problems = []
    # The browser's helpers may still be leaving its profile as it ends.
    with tempfile.TemporaryDirectory() as out, tempfile.TemporaryDirectory(ignore_cleanup_errors=True) as profile:
        folder = unpacked_package(command, out)
        page = os.path.join(folder, "user-guide.html")
        with open(os.path.join(folder, "user-guide.md"), encoding="utf-8") as f:
            pictures = markdown_pictures(f.read())
        sizes = []
        for name in pictures:
            with open(os.path.join(folder, name), "rb") as f:
                sizes.append(png_size(f.read()))

        with open(os.path.join(args.shots, "chromium.log"), "wb") as log:
            browser = Browser(args.chromium, profile, log)
            try:
                target = browser.send("Target.createTarget", url="about:blank")["targetId"]
                session = browser.send("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
                browser.send("Network.enable", session)
                browser.send("Page.enable", session)
                browser.send("Emulation.setDeviceMetricsOverride", session, width=WIDTH, height=HEIGHT,
                             deviceScaleFactor=1, mobile=False)
                url = "file://" + page
                browser.send("Page.navigate", session, url=url)
                browser.wait_for("Page.loadEventFired")
                facts = browser.evaluate(session, PAGE_FACTS)
                top = shoot(browser, session, os.path.join(args.shots, "top.png"))
                if facts["pictures"]:
                    box = facts["pictures"]
                    shot = shoot(browser, session, os.path.join(args.shots, "pictures.png"),
                                 {"x": 0, "y": box["top"] - 10, "width": WIDTH, "height": box["bottom"] - box["top"] + 20})
                else:
                    shot = None
            finally:
                browser.close()

    for event in browser.events:
        if event.get("method") == "Network.requestWillBeSent":
            requested = event["params"]["request"]["url"]
            if requested != url and not requested.startswith("data:"):
                problems.append(f"the page requested {requested}")
        elif event.get("method") == "Network.loadingFailed":
            problems.append(f"a load failed: {event['params'].get('errorText')}")
    if facts["scripts"]:
        problems.append(f"the page has {facts['scripts']} script(s)")
    if facts["sheetFiles"]:
        problems.append(f"the page loads style sheets {facts['sheetFiles']}")
    if facts["inlineRules"] == 0:
        problems.append("the page has no inline styles")
    if len(facts["images"]) != len(pictures):
        problems.append(f"the page shows {len(facts['images'])} pictures, the Markdown names {len(pictures)}")
    for image, name, size in zip(facts["images"], pictures, sizes):
        if not image["decoded"] or image["width"] <= 0:
            problems.append(f"the picture '{image['alt']}' ({name}) is not decoded")
        elif (image["width"], image["height"]) != size:
            problems.append(f"the picture '{image['alt']}' is {image['width']} x {image['height']}, "
                            f"{name} is {size[0]} x {size[1]}")
    for link in facts["brokenLinks"]:
        problems.append(f"the link {link} leads to no element of the page")
    for link in facts["links"]:
        if not link.startswith("#"):
            problems.append(f"the link {link} leads outside the page")
    if top != (WIDTH, HEIGHT):
        problems.append(f"the screenshot of the top is {top}, not {WIDTH} x {HEIGHT}")
    if pictures and not shot:
        problems.append("no screenshot of the pictures")

    finish(problems, f"{len(facts['images'])} pictures decoded, {len(facts['links'])} links inside the page, "
                     f"nothing requested but the page; screenshots in {args.shots}")


if __name__ == "__main__":
    main()
