// The browser test of the web build: the page in the system's Chromium at a phone's viewport, played
// with touch events where the game draws things.
//   node web/test.js [page folder] [output folder]
// Writes the screenshots (home, map, level 1, level 100) and bench.json (load time to the first
// frame, frame times of level 100) into the output folder; exits 1 on the first failed check.
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const puppeteer = require("puppeteer-core");
const {serve} = require("./serve");

const root = path.join(__dirname, "..");
const pageDir = path.resolve(process.argv[2] || path.join(root, "build", "web", "page"));
const outDir = path.resolve(process.argv[3] || path.join(root, "build", "web", "test-output"));
const browserPath = process.env.QUILLORY_CHROMIUM || "/usr/bin/chromium";

// The game's numbering (views/ViewType.h, play/IngameState.h).
const View = {HOME: 1, INGAME: 5, ENDGAME: 7, LEVEL: 8};
const State = {PLAYING: 0, COMPLETE: 3};
const phone = {width: 412, height: 915, deviceScaleFactor: 2.6, isMobile: true, hasTouch: true};

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}`);
  if (!ok) {
    failures++;
    throw new Error(what);
  }
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function hook(page, name, ...args) {
  return page.evaluate((n, a) => {
    if (!window.Module || !Module.calledRun)
      throw new Error("the game is still loading");
    const types = a.map((v) => (typeof v === "string" ? "string" : "number"));
    return JSON.parse(Module.ccall(n, "string", types, a));
  }, name, args);
}
const state = (page) => hook(page, "quillory_test_state");

async function waitFor(page, what, test, seconds = 30) {
  const end = Date.now() + seconds * 1000;
  let last;
  while (Date.now() < end) {
    try {
      last = await state(page);
      if (test(last))
        return last;
    } catch (e) {
      last = e.message;  // the module is still loading
    }
    await sleep(50);
  }
  check(false, `${what} (last state: ${JSON.stringify(last)})`);
}

// Frames at the browser's pace: the game reads one pointer step per frame.
async function frames(page, n) {
  await page.evaluate((k) => new Promise((done) => {
    const next = () => (--k <= 0 ? done() : requestAnimationFrame(next));
    requestAnimationFrame(next);
  }), n);
}

async function tap(page, at) {
  await page.touchscreen.touchStart(at.x, at.y);
  await frames(page, 3);
  await page.touchscreen.touchEnd();
  await frames(page, 3);
}

function centre(rect) {
  return {x: (rect.x0 + rect.x1) / 2, y: (rect.y0 + rect.y1) / 2};
}

const steps = {L: [-1, 0], R: [1, 0], U: [0, 1], D: [0, -1]};

// A player's carry: the finger goes down on the drawn block of the piece and moves one cell per
// letter of the path, a few frames a cell, then lifts.
async function carry(page, cell, pathLetters) {
  const start = await hook(page, "quillory_test_block_point", cell.x, cell.y);
  check(start !== null, `a drawn block is on cell (${cell.x}, ${cell.y})`);
  await page.touchscreen.touchStart(start.x, start.y);
  await frames(page, 3);
  const origin = await hook(page, "quillory_test_cell_point", cell.x, cell.y);
  let at = {...cell};
  let prev = start;
  for (const letter of pathLetters) {
    at = {x: at.x + steps[letter][0], y: at.y + steps[letter][1]};
    const c = await hook(page, "quillory_test_cell_point", at.x, at.y);
    const target = {x: start.x + c.x - origin.x, y: start.y + c.y - origin.y};
    for (let k = 1; k <= 4; ++k) {
      await page.touchscreen.touchMove(prev.x + (target.x - prev.x) * k / 4, prev.y + (target.y - prev.y) * k / 4);
      await frames(page, 1);
    }
    prev = target;
  }
  await frames(page, 2);
  await page.touchscreen.touchEnd();
  await frames(page, 2);
}

async function openPage(browser, url, errors) {
  const page = await browser.newPage();
  await page.setViewport(phone);
  page.on("console", (m) => {
    if (m.type() === "error")
      errors.push(m.text());
    if (process.env.QUILLORY_WEB_VERBOSE)
      console.log(`  console ${m.type()}: ${m.text()}`);
  });
  page.on("pageerror", (e) => errors.push(`page error: ${e.message}`));
  page.on("error", (e) => errors.push(`page crashed: ${e.message}`));
  await page.goto(url);
  return page;
}

async function main() {
  fs.mkdirSync(outDir, {recursive: true});
  for (const f of ["quillory.html", "quillory.js", "quillory.wasm", "quillory.data"])
    if (!fs.existsSync(path.join(pageDir, f)))
      throw new Error(`${pageDir}/${f} is missing: build the web preset first (make web-test does)`);
  const server = await serve(pageDir, 0);
  const url = `http://127.0.0.1:${server.address().port}/quillory.html`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "quillory-chromium-"));
  const args = ["--headless=new", "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--no-first-run", "--no-default-browser-check",
                // No GPU on the test machines: WebGL 2 runs on the browser's CPU rasteriser.
                "--enable-unsafe-swiftshader", `--user-data-dir=${profile}`];
  if (process.getuid?.() === 0)
    args.push("--no-sandbox");  // Chromium refuses to run as root inside its sandbox
  const browser = await puppeteer.launch({executablePath: browserPath, args, headless: true,
                                          defaultViewport: null, userDataDir: profile});
  const errors = [];
  const bench = {};
  try {
    // Home: the page loads, the game draws into a canvas of the phone's pixels.
    let page = await openPage(browser, url, errors);
    let s = await waitFor(page, "home shows", (v) => v.scene === "Home" && v.view === View.HOME && v.frames > 30);
    check(true, "the page loads and home shows");
    const canvas = await page.evaluate(() => {
      const c = document.getElementById("canvas");
      const r = c.getBoundingClientRect();
      return {w: c.width, h: c.height, cssW: r.width, cssH: r.height, gl: !!c.getContext("webgl2")};
    });
    check(Math.abs(canvas.w - Math.round(canvas.cssW * phone.deviceScaleFactor)) <= 1 &&
          Math.abs(canvas.h - Math.round(canvas.cssH * phone.deviceScaleFactor)) <= 1,
          `the canvas is its CSS size times the pixel ratio (${canvas.w}x${canvas.h})`);
    check(canvas.cssH > canvas.cssW && canvas.cssW === phone.width, "the canvas fills the phone's width in portrait");
    const firstFrame = await hook(page, "quillory_test_frames");
    bench.firstFrameMs = firstFrame.firstFrameMs;
    const play = await hook(page, "quillory_test_ui", "PlayButton");
    const shop = await hook(page, "quillory_test_ui", "BottomPanel/ShopButton");
    check(play && play.active && play.x0 >= 0 && play.x1 <= canvas.cssW && play.y1 <= canvas.cssH,
          "home's play button is drawn inside the canvas");
    check(shop && !shop.active, "home shows no store button (the store is in the app only)");
    const audioBefore = await page.evaluate(() => Module.quilloryAudio && Module.quilloryAudio.state);
    // Headless Chromium lets a page's sound start untouched, whatever the autoplay policy says; a
    // phone's browser does not, so the page resumes its audio context on the first touch.
    console.log(`info audio context before the first touch: ${audioBefore}`);
    await page.screenshot({path: path.join(outDir, "home.png")});

    // The first touch: the play button opens the level map, and sound starts.
    await tap(page, centre(play));
    s = await waitFor(page, "the level map shows", (v) => v.scene === "Level" && !v.loading && v.view === View.LEVEL);
    const audioAfter = await page.evaluate(async () => {
      for (let i = 0; i < 40 && Module.quilloryAudio.state !== "running"; ++i)
        await new Promise((r) => setTimeout(r, 50));
      return Module.quilloryAudio.state;
    });
    check(audioAfter === "running", "the audio context runs after the first touch");
    await frames(page, 60);

    // The map scrolls under the finger: the strip follows the drag, and after the finger lifts it
    // rests further along than it started (on the dot nearest the middle).
    const before = (await state(page)).mapZ;
    const x = phone.width / 2;
    let during = before;
    await page.touchscreen.touchStart(x, 250);
    for (let y = 250; y <= 750; y += 25) {
      await page.touchscreen.touchMove(x, y);
      await frames(page, 1);
      during = (await state(page)).mapZ;
    }
    await page.touchscreen.touchEnd();
    await frames(page, 90);
    const after = (await state(page)).mapZ;
    check(Math.abs(during - before) > 1, `the map follows the finger (strip z ${before.toFixed(2)} -> ${during.toFixed(2)})`);
    check(Math.abs(after - before) > 1, `the map rests where the drag took it (strip z ${after.toFixed(2)})`);
    await frames(page, 60);
    await page.screenshot({path: path.join(outDir, "map.png")});

    // Level 1, played and won with the finger from its kept solution.
    check((await hook(page, "quillory_test_play_level", 1)) === true, "level 1 opens");
    s = await waitFor(page, "level 1 is played", (v) => v.scene === "Ingame" && !v.loading && v.view === View.INGAME &&
                      v.state === State.PLAYING && v.pieces > 0);
    await frames(page, 60);
    await page.screenshot({path: path.join(outDir, "level1.png")});
    // The first level's tutorial tells the two moves, a tap each, and then lets the player play.
    for (let i = 0; i < 3; ++i) {
      const tutorial = await hook(page, "quillory_test_ui", "TutorialPanel");
      if (!tutorial || !tutorial.active)
        break;
      await tap(page, centre(tutorial));
      await frames(page, 10);
    }
    const tutorial = await hook(page, "quillory_test_ui", "TutorialPanel");
    check(!tutorial || !tutorial.active, "the tutorial closes after its two taps");
    const solution = JSON.parse(fs.readFileSync(path.join(root, "resources", "Levels", "Solutions", "Level_1.json"), "utf8"));
    for (const step of solution.steps) {
      const piecesBefore = (await state(page)).pieces;
      await carry(page, step.cell, step.path);
      if (step.exits)
        await waitFor(page, `the piece carried from (${step.cell.x}, ${step.cell.y}) leaves`, (v) => v.pieces < piecesBefore, 15);
    }
    s = await waitFor(page, "level 1 is won", (v) => v.state === State.COMPLETE && v.level === 2, 15);
    check(true, "level 1 is won by touch; the next level is 2");
    await waitFor(page, "the end-of-level view shows", (v) => v.view === View.ENDGAME, 10);

    // Progress survives a reload and a closed tab.
    await page.reload();
    s = await waitFor(page, "home shows after the reload", (v) => v.scene === "Home" && v.frames > 5);
    check(s.level === 2, `progress survives a reload (current level ${s.level})`);
    await page.close();
    page = await openPage(browser, url, errors);
    s = await waitFor(page, "home shows in a new tab", (v) => v.scene === "Home" && v.frames > 5);
    check(s.level === 2, `progress survives a closed tab (current level ${s.level})`);

    // Level 100: its screenshot and its frame times in the browser.
    check((await hook(page, "quillory_test_play_level", 100)) === true, "level 100 opens");
    await waitFor(page, "level 100 is played", (v) => v.scene === "Ingame" && !v.loading && v.state === State.PLAYING && v.pieces > 0);
    await frames(page, 120);
    await page.screenshot({path: path.join(outDir, "level100.png")});
    const intervals = await page.evaluate(() => new Promise((done) => {
      const times = [];
      let last = performance.now();
      const next = (now) => {
        times.push(now - last);
        last = now;
        if (times.length < 300)
          requestAnimationFrame(next);
        else
          done(times);
      };
      requestAnimationFrame(next);
    }));
    const step = (await hook(page, "quillory_test_recent_frames")).slice(-300);
    const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
    bench.level100StepMedianMs = median(step);
    bench.level100FrameIntervalMedianMs = median(intervals.slice(1));
    bench.viewport = phone;
    fs.writeFileSync(path.join(outDir, "bench.json"), JSON.stringify(bench, null, 2) + "\n");
    console.log(`bench: first frame ${bench.firstFrameMs.toFixed(0)} ms after navigation; level 100 step ` +
                `median ${bench.level100StepMedianMs.toFixed(2)} ms, frame interval median ` +
                `${bench.level100FrameIntervalMedianMs.toFixed(2)} ms`);

    // The page's own SHA-256 (it names stored keys) against Node's, across the block boundaries.
    for (const text of ["", "abc", "x".repeat(55), "x".repeat(56), "x".repeat(64), "é".repeat(300)]) {
      const ours = await hook(page, "quillory_test_sha256", text);
      const node = require("crypto").createHash("sha256").update(text, "utf8").digest("hex");
      check(ours === node, `SHA-256 of a ${Buffer.byteLength(text)}-byte text matches Node's`);
    }

    check(errors.length === 0, `no error reached the console${errors.length ? ": " + errors.join(" | ") : ""}`);
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
}

main().then(() => process.exit(failures ? 1 : 0), (e) => {
  console.error(`web test failed: ${e.message}`);
  process.exit(1);
});
