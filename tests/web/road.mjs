// The browser road: the game's page from a real quorvi-server in Debian's Chromium at a phone's
// size, played with touches the way a friend who opened the invitation link would: the first
// run (training, registration, the menu), a reload that keeps the login, and an online match
// against the server's bot to its result.
//
//   node road.mjs BASE_URL CHROMIUM [SHOTS_DIR]
//
// The canvas shows pictures only; what is on it is read through the page's probe (the scene,
// a named object's place in the 1920 x 1080 reference space, the texts drawn), and every
// press is a real touch at the place the game letterboxes that object to.
import { chromium } from "playwright-core";
import { mkdirSync } from "node:fs";

const [base, executablePath, shots] = process.argv.slice(2);
if (!base || !executablePath) {
  console.error("usage: node road.mjs BASE_URL CHROMIUM [SHOTS_DIR]");
  process.exit(2);
}
if (shots) mkdirSync(shots, { recursive: true });

const started = Date.now();
const say = (text) => console.log(`[${((Date.now() - started) / 1000).toFixed(1)} s] ${text}`);

const browser = await chromium.launch({
  executablePath,
  headless: true,
  // The machine's network is closed: no background connections. WebGL runs on the CPU.
  args: [
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--no-first-run",
    "--enable-unsafe-swiftshader",
    "--autoplay-policy=user-gesture-required",
  ],
});
// A phone held sideways, as the game is played.
const context = await browser.newContext({
  viewport: { width: 844, height: 390 },
  deviceScaleFactor: 3,
  isMobile: true,
  hasTouch: true,
});
const page = await context.newPage();
const pageErrors = [];
page.on("pageerror", (e) => pageErrors.push(e.message));
page.on("console", (m) => {
  if (/error|fail|warn/i.test(m.text())) say(`page: ${m.text()}`);
});

async function probe(fn, ...args) {
  return page.evaluate(
    ([fn, args]) => {
      if (!window.Module || !Module.calledRun || !Module.ccall) return null;
      return Module.ccall(fn, "string", args.map(() => "string"), args);
    },
    [fn, args],
  );
}
const scene = async () => (await probe("quorvi_probe_scene")) || "";
async function object(name) {
  const text = await probe("quorvi_probe_object", name);
  return text ? JSON.parse(text) : null;
}
async function texts() {
  const text = await probe("quorvi_probe_texts");
  return text ? JSON.parse(text) : [];
}
const shows = async (needle) => (await texts()).some((t) => t.includes(needle));
const active = async (name) => !!(await object(name))?.active;
const sleep = (ms) => page.waitForTimeout(ms);

async function until(what, check, seconds = 30) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline)
      throw new Error(`timed out waiting for ${what} (scene "${await scene()}")`);
    await sleep(150);
  }
}

async function shot(name) {
  if (shots) await page.screenshot({ path: `${shots}/${name}.png`, scale: "css" });
}

// A touch at the centre of the named object, where the letterboxed canvas shows it: once it
// takes touches, or (`shown`) once it is on the screen at all. `now`: only if it does at once
// (false when it does not), for the loops that read the screen between touches.
async function tap(name, { shown = false, now = false } = {}) {
  const ready = async () => {
    const found = await object(name);
    return (shown ? found?.active : found?.interactable) ? found : null;
  };
  const o = now ? await ready() : await until(`"${name}" to take a touch`, ready);
  if (!o) return false;
  const box = await page.evaluate(() => {
    const r = document.getElementById("canvas").getBoundingClientRect();
    return { x: r.left, y: r.top, w: r.width, h: r.height };
  });
  const s = Math.min(box.w / 1920, box.h / 1080);
  await page.touchscreen.tap(
    box.x + (box.w - 1920 * s) / 2 + o.x * s,
    box.y + (box.h - 1080 * s) / 2 + o.y * s,
  );
  await sleep(120);
  return true;
}

// Typing as on a phone: the touch on the game's field focuses the page's own hidden field
// (which is what brings up a phone's keyboard), and the keys go there.
async function type(field, text) {
  await tap(field);
  await until("the page's keyboard field to take the focus", () =>
    page.evaluate(() => document.activeElement?.id === "keys"), 5);
  await page.keyboard.type(text, { delay: 20 });
}

const name = `web${Math.floor(Math.random() * 1e8)}`;
let failed = false;
try {
  // --- the first run: loading, the training match, registration, the menu
  await page.goto(`${base}/play/`);
  await until("the loading bar", () => page.isVisible("#bar"), 10);
  await until("the training match", async () => (await scene()) === "GameTraining", 120);
  say("training");
  await sleep(500);
  await shot("training");
  await until("the training's end", async () => {
    if (await active("okBtn")) return true;
    // The lesson's speeches go on with a touch; when it asks for pulls, the pull button is on.
    if (!(await tap("pullBtn", { now: true })) && !(await tap("generalSpeech", { shown: true, now: true })))
      await sleep(150);
    return false;
  }, 150);
  // The result panel slides in; a touch before it has settled may miss the button.
  await until("the account screen", async () => {
    if ((await scene()) === "Auth") return true;
    if (await tap("okBtn", { now: true })) await sleep(1000);
    return false;
  });
  await until("the sign-up page", () => active("signUpPage"));
  await sleep(500);
  await type("signUpCard/usernameInput", name);
  await type("signUpCard/emailInput", `${name}@example.org`);
  await type("signUpCard/passwordInput", "secret1");
  await type("signUpCard/rePasswordInput", "secret1");
  await tap("registerBtn");
  await until("the menu with the new player", async () =>
    (await scene()) === "MainMenu" && (await shows(name)), 60);
  say(`registered ${name}`);
  await shot("menu");

  // --- a reload keeps the login: the menu again, no training, no account screen
  await page.reload();
  await until("the menu after the reload", async () => {
    const now = await scene();
    if (now === "Auth" || now === "GameTraining") throw new Error(`the reload lost the login (${now})`);
    return now === "MainMenu" && (await shows(name));
  }, 120);
  say("the reload kept the login");

  // --- the menu's first steps (the hero page's free upgrade), then an online match
  await until("the matchmaking", async () => {
    const now = await scene();
    if (now === "MatchMaking" || now === "Game") return true;
    // The hero list's first touch only moves its speech on.
    if (now === "SelectChar") await tap("Canvas/Heroes/boy/portrait", { shown: true, now: true });
    else if (now === "Character") {
      (await tap("popUpUpgradeHeroBuyBtn", { now: true })) || (await tap("upgradeBtn", { now: true }));
    } else if (now === "MainMenu") {
      (await tap("boosterPlayBtn", { now: true })) ||
        ((await shows("HEROS")) && (await tap("herosBtn", { now: true }))) ||
        (await tap("playBtn", { now: true })) ||
        (await tap("generalSpeech", { shown: true, now: true }));
    }
    await sleep(300);
    return false;
  }, 120);
  say("searching for a rival");
  await until("the match", async () => (await scene()) === "Game", 60);
  say("online match");
  let taps = 0;
  await until("the match's result", async () => {
    if (await active("GameResultImage")) return true;
    if (await tap("pullBtn", { now: true })) {
      ++taps;
      if (taps === 40) await shot("match");
    } else await sleep(100);
    return false;
  }, 120);
  await sleep(1500);
  const won = await active("victoryTitle");
  const lost = await active("defeatTitle");
  say(`result: ${won ? "won" : lost ? "lost" : "a draw"} after ${taps} taps`);
  await shot("result");
  if (pageErrors.length) throw new Error(`errors in the page: ${pageErrors.join("; ")}`);
} catch (e) {
  failed = true;
  console.error(`web road failed: ${e.message}`);
  await shot("failure").catch(() => {});
  console.error(`texts on screen: ${JSON.stringify(await texts().catch(() => []))}`);
}
await browser.close();
console.log(failed ? "0 passed, 1 failed" : "1 passed, 0 failed");
process.exit(failed ? 1 : 0);
