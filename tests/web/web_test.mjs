// The browser build in a real browser: serves build/web/site on 127.0.0.1, drives Debian's
// Chromium headless through playwright-core (a phone-sized portrait page with touch), and checks
// what a player sees: the loading bar runs, the factory appears, a touch drag moves the player,
// the money label shows 90, a tap on the sound button is saved, a reload keeps the progress, and a
// full storage is shown on the page and caught up once it has room. Writes a screenshot and prints
// the frame rate. Bounded: every wait has a time limit, and the server and the browser stop when
// the run ends, whatever happens.
//
//   node tests/web/web_test.mjs --site build/web/site --screenshot build/web/web.png
import { createRequire } from "node:module";
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { execFileSync } from "node:child_process";
import { extname, join, resolve, normalize, dirname } from "node:path";
import { mkdirSync } from "node:fs";

const args = Object.fromEntries(
  process.argv.slice(2).reduce((pairs, a, i, all) => (a.startsWith("--") ? [...pairs, [a.slice(2), all[i + 1]]] : pairs), []));
const root = dirname(dirname(dirname(new URL(import.meta.url).pathname)));
const site = resolve(args.site || join(root, "build/web/site"));
const screenshot = resolve(args.screenshot || join(root, "build/web/web.png"));
const require = createRequire(join(resolve(args.modules || join(root, "build/node")), "package.json"));
const { chromium } = require("playwright-core");

const kRunLimitMs = 150000;
let failures = 0;
let passes = 0;
function check(ok, what, detail = "") {
  if (ok) ++passes; else ++failures;
  console.log(`${ok ? "ok  " : "FAIL"} ${what}${detail ? ": " + detail : ""}`);
  return ok;
}

// --- a small static server on loopback: the site folder only, nothing above it
const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
                ".data": "application/octet-stream", ".png": "image/png" };
const server = createServer(async (req, res) => {
  const path = normalize(decodeURIComponent(new URL(req.url, "http://x").pathname)).replace(/^\/+/, "");
  const file = join(site, path || "index.html");
  if (!file.startsWith(site)) { res.writeHead(403).end(); return; }
  try {
    const body = await readFile(file);
    res.writeHead(200, { "Content-Type": types[extname(file)] || "application/octet-stream", "Cache-Control": "no-store" });
    res.end(body);
  } catch { res.writeHead(404).end(); }
});
await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
const url = `http://127.0.0.1:${server.address().port}/index.html`;

const executablePath = execFileSync("sh", ["-c", "command -v chromium"]).toString().trim();
let browser;
const deadline = setTimeout(() => { console.log("FAIL the run took longer than its limit"); finish(1); }, kRunLimitMs);

async function finish(code) {
  clearTimeout(deadline);
  try { if (browser) await browser.close(); } catch {}
  server.close();
  process.exit(code);
}

async function waitFor(what, fn, timeoutMs, everyMs = 100) {
  const end = Date.now() + timeoutMs;
  let last;
  while (Date.now() < end) {
    last = await fn();
    if (last) return last;
    await new Promise((r) => setTimeout(r, everyMs));
  }
  throw new Error(`timed out waiting for ${what}`);
}

try {
  browser = await chromium.launch({
    executablePath,
    headless: true,
    // SwiftShader gives headless Chromium its WebGL 2 without a GPU.
    args: ["--enable-unsafe-swiftshader", "--use-angle=swiftshader", "--ignore-gpu-blocklist", "--no-sandbox",
           "--autoplay-policy=no-user-gesture-required"],
  });
  // A phone held upright.
  const context = await browser.newContext({ viewport: { width: 390, height: 780 }, deviceScaleFactor: 2,
                                             isMobile: true, hasTouch: true });
  const page = await context.newPage();
  const console_ = [];
  page.on("console", (m) => console_.push(m.text()));
  page.on("pageerror", (e) => console_.push("page error: " + e.message));

  const dump = () => page.evaluate(() => window.factory.dumpWorld());
  const status = () => page.evaluate(() => window.factory.status());
  const object = (d, path) => d.objects.find((o) => o.path === path);
  const fields = (o, type) => (o && o.components.find((c) => c.type === type) || {}).fields || {};
  const money = (d) => fields(object(d, "UIManager/Canvas/MoneyPanel/MoneyText"), "Text").text;
  const saved = () => page.evaluate(() => JSON.parse(window.localStorage.getItem("factory.progress") || "null"));
  const ready = () => page.evaluate(() => window.factory && window.factory.ready() && window.factory.status().frames > 0);

  await page.goto(url);
  await waitFor("the game's first frame", ready, 60000);

  // The loading bar runs: its value climbs over the frames while the loading screen is up, then
  // the screen goes.
  const bar = [];
  await waitFor("the end of the loading screen", async () => {
    const d = await dump();
    const screen = object(d, "UIManager/Canvas/LoadingScreen");
    const slider = fields(object(d, "UIManager/Canvas/LoadingScreen/LoadingBar"), "Slider");
    if (screen && screen.active && typeof slider.value === "number") bar.push(slider.value);
    return screen && !screen.active && bar.length > 0;
  }, 30000, 50);
  const climbing = bar.every((v, i) => i === 0 || v >= bar[i - 1]) && new Set(bar).size >= 3;
  check(climbing, "the loading bar runs", bar.map((v) => v.toFixed(2)).join(" "));

  // The factory appears: the factory scene with its player, drawn.
  let d = await dump();
  let s = await status();
  check(s.scene === 1 && !!object(d, "Player"), "the factory scene is loaded", `scene ${s.scene}`);
  check(s.framebuffer[0] === 780 && s.framebuffer[1] === 1560, "the canvas is drawn at the device's pixels",
        s.framebuffer.join("x"));
  const colours = await page.evaluate(async (png) => {
    const image = new Image();
    image.src = "data:image/png;base64," + png;
    await image.decode();
    const c = document.createElement("canvas");
    c.width = 64; c.height = 128;
    const g = c.getContext("2d");
    g.drawImage(image, 0, 0, 64, 128);
    const px = g.getImageData(0, 0, 64, 128).data;
    const seen = new Set();
    for (let i = 0; i < px.length; i += 4) seen.add((px[i] >> 4) << 8 | (px[i + 1] >> 4) << 4 | (px[i + 2] >> 4));
    return seen.size;
  }, (await page.screenshot()).toString("base64"));
  check(colours > 40, "the factory is on the screen", `${colours} colours`);

  // The money label shows 90 (the starting money).
  d = await waitFor("the money label", async () => { const x = await dump(); return money(x) === "90" && x; }, 15000);
  check(money(d) === "90", "the money label shows 90");

  // A touch drag moves the player: a finger down in the lower half, dragged right and up, held.
  const before = object(d, "Player").position;
  const cdp = await context.newCDPSession(page);
  const touch = (type, x, y) => cdp.send("Input.dispatchTouchEvent",
    { type, touchPoints: type === "touchEnd" ? [] : [{ x, y, id: 1 }] });
  await touch("touchStart", 195, 560);
  let steering = false;
  for (let i = 1; i <= 20; ++i) {
    await touch("touchMove", 195 + i * 3, 560 - i * 2);
    await new Promise((r) => setTimeout(r, 60));
  }
  steering = (await status()).joystick.some((v) => Math.abs(v) > 0.5);
  await new Promise((r) => setTimeout(r, 800));
  await touch("touchEnd");
  await new Promise((r) => setTimeout(r, 200));
  d = await dump();
  const after = object(d, "Player").position;
  const moved = Math.hypot(after[0] - before[0], after[2] - before[2]);
  check(steering, "the drag steers the joystick");
  check(moved > 1.0, "a touch drag moves the player", `${moved.toFixed(2)} m, (${before[0]}, ${before[2]}) to (${after[0].toFixed(2)}, ${after[2].toFixed(2)})`);

  mkdirSync(dirname(screenshot), { recursive: true });
  await page.screenshot({ path: screenshot });
  console.log(`screenshot: ${screenshot}`);

  // The frame rate the page keeps, for the record (not a pass mark: this is a software renderer).
  const f0 = (await status()).frames;
  const t0 = Date.now();
  await new Promise((r) => setTimeout(r, 3000));
  const fps = ((await status()).frames - f0) / ((Date.now() - t0) / 1000);
  console.log(`frame rate: ${fps.toFixed(1)} frames per second (headless Chromium, SwiftShader WebGL 2)`);

  // A tap on the sound button is progress the page keeps.
  const fb = (await status()).framebuffer;
  const tapOn = async (path) => {
    const p = object(await dump(), path).position;
    await page.touchscreen.tap(p[0] / 2, (fb[1] - p[1]) / 2);
  };
  let store = await saved();
  check(store && store.keys.Score && store.keys.Score[1] === 90 && store.keys.baslangicpara,
        "the page's storage holds the money", JSON.stringify(store && store.keys.Score));
  const soundBefore = store.keys.Sound[1];
  await tapOn("UIManager/Canvas/SoundButton");
  store = await waitFor("the sound switch saved", async () => { const x = await saved(); return x.keys.Sound[1] !== soundBefore && x; }, 5000);
  check(store.keys.Sound[1] === 1 - soundBefore, "the sound switch is saved at once", `Sound ${soundBefore} to ${store.keys.Sound[1]}`);

  // A reload keeps the progress: the money is there from the first frames (a new game grants it
  // after 2 s), and so is the sound switch.
  await page.reload();
  await waitFor("the game's first frame after the reload", ready, 60000);
  const early = await waitFor("the factory after the reload", async () => {
    const x = await dump();
    const st = await status();
    return st.scene === 1 && money(x) !== undefined && { x, st };
  }, 20000, 20);
  check(money(early.x) === "90" && early.st.steps < 110, "a reload keeps the money",
        `label "${money(early.x)}" at step ${early.st.steps}`);
  store = await saved();
  check(store.keys.Sound[1] === 1 - soundBefore && !(await status()).sound === (store.keys.Sound[1] === 0),
        "a reload keeps the sound switch", `Sound ${store.keys.Sound[1]}`);

  // A full storage is shown on the page, and nothing is lost once it has room again.
  // As long as the first load may take: a busy machine runs headless Chromium at a few frames a second.
  await waitFor("the loading screen to go", async () => !object(await dump(), "UIManager/Canvas/LoadingScreen").active, 30000);
  await page.evaluate(() => {
    window.__setItem = Storage.prototype.setItem;
    Storage.prototype.setItem = function () { throw new DOMException("the quota has been exceeded", "QuotaExceededError"); };
  });
  await tapOn("UIManager/Canvas/SoundButton");
  const notice = await waitFor("the notice", () => page.evaluate(() => {
    const n = document.getElementById("notice");
    return n.style.display === "block" && n.textContent;
  }), 5000);
  check(/QuotaExceededError/.test(notice), "a full storage is reported on the page", notice);
  check((await status()).store.pending, "the refused progress is kept");
  await page.evaluate(() => { Storage.prototype.setItem = window.__setItem; });
  await waitFor("the notice to go", () => page.evaluate(() => document.getElementById("notice").style.display === "none"), 5000);
  store = await saved();
  check(store.keys.Sound[1] === soundBefore && !(await status()).store.pending,
        "the progress is written once the storage has room", `Sound ${store.keys.Sound[1]}`);

  // Hiding the tab pauses the game and flushes the store.
  await page.evaluate(() => {
    Object.defineProperty(document, "hidden", { configurable: true, get: () => true });
    Object.defineProperty(document, "visibilityState", { configurable: true, get: () => "hidden" });
    document.dispatchEvent(new Event("visibilitychange"));
  });
  check((await status()).paused, "hiding the tab pauses the game");

  const errors = console_.filter((l) => /error|abort/i.test(l) && !/QuotaExceededError/.test(l));
  check(errors.length === 0, "the page logged no error", errors.join(" | "));
} catch (e) {
  check(false, "the run", e.stack || String(e));
}
console.log(`${passes} passed, ${failures} failed`);
await finish(failures === 0 ? 0 : 1);
