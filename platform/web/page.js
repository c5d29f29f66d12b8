// The page's side of the game: the canvas, the keys, the tick loop, the
// GAME OVER box, the recordings, fullscreen, pads and the touch screen's
// buttons. The rules and the run time are in the module, and so is what a
// pad's buttons and the fullscreen keys mean: the page only reads them and
// answers. The page always records the game in the module's memory, so
// that it can be saved at any moment; a recording given to the page is
// replayed first, and the player takes over where it ends.
'use strict';

(function () {
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d');
  const box = document.getElementById('box');
  const problem = document.getElementById('problem');
  const bar = document.getElementById('bar');
  const note = document.getElementById('note');
  const told = document.getElementById('told');
  const boxTold = document.getElementById('box-told');
  const chooser = document.getElementById('replay-file');
  const steer = document.getElementById('steer');
  const thrust = document.getElementById('thrust');
  const fullscreenButton = document.getElementById('fullscreen');

  // Files of the module's own, in-memory file system.
  const REPLAY_FILE = '/replay.sim';
  const SESSION_FILE = '/session.sim';
  // Marks the service worker's answer when the network cannot be reached.
  const OFFLINE_HEADER = 'X-Mothership-Offline';

  // Windows virtual-key codes of the keys the game reads; other keys pass
  // their legacy code, which is the same code for the common keys.
  const KEYS = { ArrowLeft: 37, ArrowUp: 38, ArrowRight: 39, ArrowDown: 40, KeyZ: 90 };
  const GAME_KEYS = new Set([37, 39, 90]);
  const F11 = 122;
  // What a tap on the picture presses: any key starts a game from the title card.
  const TAP_KEY = 32;

  let module = null;
  let running = false;  // the module's functions need a game to act on
  let replaying = false;
  let timer = 0;
  // From showModal until the close event: the dialog is no longer open
  // before that event arrives, but the module learns of it only then.
  let boxUp = false;
  let toldScore = 0;  // the score a screen reader last heard

  function virtualKey(event) {
    if (event.code in KEYS) return KEYS[event.code];
    return event.keyCode || 0;
  }

  function shiftState(event) {
    return (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0);
  }

  // A phone or a tablet: its primary pointer is a finger. A laptop with a
  // touch screen keeps the keyboard's page.
  const coarse = window.matchMedia('(pointer: coarse)');
  const landscape = window.matchMedia('(orientation: landscape)');

  // The largest whole number of device pixels per game pixel that fits the
  // window. On a desk the canvas is centred, with the bar at the bottom and
  // the problem at the top clear of it (in fullscreen the bar is hidden);
  // on a touch screen it also leaves the buttons their room, beside it in
  // landscape and under it in portrait.
  let wanted = { width: 0, height: 0 };  // the canvas's box, in device pixels
  function fit() {
    document.body.classList.toggle('touch', coarse.matches);
    const ratio = window.devicePixelRatio || 1;
    const told = problem.hidden ? 0 : problem.offsetHeight;
    let width = window.innerWidth, height = window.innerHeight;
    if (!coarse.matches) {
      height -= 2 * Math.max(bar.offsetHeight, told);
    } else if (landscape.matches) {
      width -= steer.offsetWidth + thrust.offsetWidth;
      height -= told;
    } else {
      height -= told + Math.max(steer.offsetHeight, thrust.offsetHeight) + bar.offsetHeight;
    }
    const scale = Math.max(1, Math.floor(Math.min(width * ratio / canvas.width, height * ratio / canvas.height)));
    wanted = { width: canvas.width * scale, height: canvas.height * scale };
    canvas.style.width = cssLength(wanted.width, ratio);
    canvas.style.height = cssLength(wanted.height, ratio);
    place();
    watchRatio(ratio);
  }

  // A length of device pixels in CSS pixels. Engines lay out in steps of
  // their own (Chromium 1/64 of a device pixel, rounding down; Firefox 1/60
  // of a CSS pixel, rounding to the nearest), and a length such as 716 / 1.25
  // px must land on its device pixels in each, not a step short: a hair more
  // than asked, less than half of any engine's step, lands there in all.
  function cssLength(devicePixels, ratio) {
    return (devicePixels + 1 / 256) / ratio + 'px';
  }

  // Where layout put the canvas (centred, it may start between two device
  // pixels, where an engine blurs, drops or repeats a row of the picture),
  // it is moved on by less than a device pixel to the next whole one, as
  // the engine reports its box, and the frame is put again.
  function place() {
    const ratio = window.devicePixelRatio || 1;
    canvas.style.left = canvas.style.top = '0px';
    const box = canvas.getBoundingClientRect();
    canvas.style.left = cssLength(onward(box.left * ratio), ratio);
    canvas.style.top = cssLength(onward(box.top * ratio), ratio);
    repaint();
  }

  // From a device pixel position to the next whole one; nothing when it is
  // one already (but for the engine's rounding of a CSS pixel's fraction).
  function onward(at) {
    const off = Math.ceil(at) - at;
    return off < 1 / 512 || off > 1 - 1 / 512 ? 0 : off;
  }

  // The engine's own word on the canvas's box in device pixels, where it
  // gives it (Chromium, Firefox): should a length still land a pixel off,
  // it is asked for a quarter of a device pixel nearer, which any engine's
  // rounding takes to the pixel wanted.
  function measured(entry) {
    const size = entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
    if (!size || !size.inlineSize || !wanted.width) return;
    const ratio = window.devicePixelRatio || 1;
    // A box of another size is one from before the window last changed.
    const nudge = function (got, want, style) {
      if (Math.abs(got - want) !== 1) return;
      canvas.style[style] = cssLength(want + (want - got) / 4, ratio);
    };
    nudge(size.inlineSize, wanted.width, 'width');
    nudge(size.blockSize, wanted.height, 'height');
  }

  // The ratio changes with the browser's zoom, and with the screen when the
  // window moves to another: the picture is fitted again.
  let ratioWatched = null;
  function watchRatio(ratio) {
    if (ratioWatched && ratioWatched.ratio === ratio) return;
    if (ratioWatched) ratioWatched.query.removeEventListener('change', fit);
    const query = window.matchMedia('(resolution: ' + ratio + 'dppx)');
    query.addEventListener('change', fit);
    ratioWatched = { ratio: ratio, query: query };
  }

  // Puts the whole frame on the canvas when `all`; otherwise only when it changed.
  function draw(all) {
    if (!module._ms_changed() && !all) return;
    const width = module._ms_width(), height = module._ms_height();
    const pixels = new Uint8ClampedArray(module.HEAPU8.buffer, module._ms_pixels(), width * height * 4);
    context.putImageData(new ImageData(pixels, width, height), 0, 0);
  }

  // An engine may drop what a canvas shows (WebKit shows it black) once its
  // box is rebuilt: a class switch, a resize, the canvas or a box around it
  // hidden and shown, the page back from the back-forward cache or its tab
  // shown again. The page draws only when the game reports a change, which
  // the title card and the GAME OVER box never do; so after any of these
  // the whole frame is put again, now and in each of the next two frames,
  // once the engine has built the new layout and shown it.
  let repaintFrame = 0;
  function repaint() {
    if (!running) return;
    void canvas.offsetWidth;  // the new layout first
    draw(true);
    if (repaintFrame) return;
    let frames = 2;
    repaintFrame = requestAnimationFrame(function again() {
      if (running) draw(true);
      repaintFrame = --frames > 0 ? requestAnimationFrame(again) : 0;
    });
  }
  // The canvas itself is watched: its box resized, or shown again after it
  // or a box around it was hidden, whatever hid it; and what shares the
  // page with it, which moves it when its own size changes.
  if (window.ResizeObserver) {
    const resized = new ResizeObserver(function (entries) {
      for (const entry of entries) {
        if (entry.target === canvas) measured(entry);
      }
      place();
    });
    try {
      resized.observe(canvas, { box: 'device-pixel-content-box' });
    } catch (error) {
      resized.observe(canvas);  // an engine that does not report device pixels
    }
    for (const neighbour of [bar, problem, steer, thrust]) resized.observe(neighbour);
  }
  if (window.IntersectionObserver) {
    new IntersectionObserver(function (entries) {
      if (entries.some(function (entry) { return entry.isIntersecting; })) repaint();
    }).observe(canvas);
  }
  new MutationObserver(place).observe(document.body, { attributes: true, attributeFilter: ['class'] });

  // Runs the ticks that are due, shows the frame, and waits for the next due
  // time, which the module keeps on an absolute schedule.
  function run() {
    clearTimeout(timer);
    timer = 0;
    const wait = module._ms_advance();
    draw();
    tellScore();
    if (replaying && !module._ms_replaying()) {
      replaying = false;
      note.textContent = '';
    }
    if (module._ms_box_open()) {
      openBox();
    } else if (wait >= 0) {
      timer = setTimeout(run, Math.ceil(wait));
    }
  }

  function openBox() {
    if (boxUp) return;
    boxUp = true;
    letGoOfButtons();  // the box has the fingers too, and the game forgot what they held
    const caption = module.UTF8ToString(module._ms_box_caption());
    const text = module.UTF8ToString(module._ms_box_text());
    document.getElementById('box-caption').textContent = caption;
    document.getElementById('box-text').textContent = text;
    boxTold.textContent = '';
    box.showModal();
    document.getElementById('box-ok').focus();
    // Outside the box, the page is out of a screen reader's reach while it
    // is up: the box says what it holds itself, once it is shown.
    requestAnimationFrame(function () {
      if (boxUp) boxTold.textContent = caption + ', ' + text;
    });
  }

  // What the picture shows in numbers, for a screen reader to read out
  // politely as it changes.
  function tellScore() {
    const score = module._ms_score();
    if (score === toldScore) return;
    toldScore = score;
    told.textContent = 'Score ' + score;
  }

  // OK, Return, Space, Escape or a click: the rules go on.
  box.addEventListener('close', function () {
    if (!boxUp) return;  // closed because a new game replaced the one it belonged to
    boxUp = false;
    module._ms_box_close();
    draw();
    if (module._ms_box_open()) {
      openBox();
    } else {
      run();
    }
  });

  function onKey(event, down) {
    if (!running) return;
    const code = virtualKey(event);
    // F11 is the game's own toggle: the browser's would fight the page's.
    if (code === F11) event.preventDefault();
    if (boxUp) return;  // the box has the keys while it is up
    if (GAME_KEYS.has(code)) event.preventDefault();
    module._ms_key(down ? 1 : 0, code, shiftState(event));
    // Only inside the key's own handler may the page go fullscreen.
    if (module._ms_take_fullscreen_toggle()) {
      event.preventDefault();
      toggleFullscreen();
    }
    run();
  }

  window.addEventListener('keydown', function (event) { onKey(event, true); });
  window.addEventListener('keyup', function (event) { onKey(event, false); });
  window.addEventListener('resize', fit);

  // A key released in another window or tab never reaches this page: the
  // game lets go of every key it holds, as a desktop window does.
  function keyboardLost() {
    if (!running || boxUp) return;
    letGoOfButtons();
    module._ms_focus_lost();
    run();
  }
  window.addEventListener('blur', keyboardLost);
  document.addEventListener('visibilitychange', function () {
    if (document.hidden) {
      keyboardLost();
    } else {
      repaint();
    }
  });
  window.addEventListener('pageshow', repaint);

  // ---- Fullscreen: the whole page, so that the box shows over the game ----

  function toggleFullscreen() {
    if (!document.fullscreenEnabled) return;
    const asked = document.fullscreenElement ? document.exitFullscreen()
                                             : document.documentElement.requestFullscreen({ navigationUI: 'hide' });
    asked.catch(function () {});  // refused: the page stays as it is
  }

  // In fullscreen the pointer hides once it has rested a while.
  let resting = 0;
  function pointerMoved() {
    clearTimeout(resting);
    document.documentElement.classList.remove('resting');
    if (document.fullscreenElement) {
      resting = setTimeout(function () { document.documentElement.classList.add('resting'); }, 2000);
    }
  }
  window.addEventListener('mousemove', pointerMoved);
  document.addEventListener('fullscreenchange', function () {
    pointerMoved();
    fit();
  });
  fullscreenButton.hidden = !document.fullscreenEnabled;

  // ---- Touch: hold-buttons for ←, → and Z, and a tap on the picture ----

  // Each finger is a pointer of its own, so one can steer while another
  // thrusts. A key goes down with the first finger on its button and up
  // with the last one off it; a finger that slides off still holds it.
  const holds = [];
  function holdButton(element, code) {
    const fingers = new Set();
    function lift(event) {
      if (!fingers.delete(event.pointerId) || fingers.size > 0) return;
      element.classList.remove('held');
      if (!running || boxUp) return;
      module._ms_key(0, code, 0);
      run();
    }
    element.addEventListener('pointerdown', function (event) {
      if (event.button !== 0) return;  // a mouse's other buttons are not taps
      event.preventDefault();  // no focus, no text selection, no emulated mouse
      if (!running || boxUp) return;
      element.setPointerCapture(event.pointerId);
      fingers.add(event.pointerId);
      if (fingers.size > 1) return;
      element.classList.add('held');
      module._ms_key(1, code, 0);
      run();
    });
    element.addEventListener('pointerup', lift);
    element.addEventListener('pointercancel', lift);
    element.addEventListener('lostpointercapture', lift);
    // A long press is a long hold, not a menu.
    element.addEventListener('contextmenu', function (event) {
      if (coarse.matches) event.preventDefault();
    });
    holds.push(function () {
      fingers.clear();
      element.classList.remove('held');
    });
  }
  for (const button of document.querySelectorAll('.hold button')) holdButton(button, Number(button.dataset.key));
  holdButton(canvas, TAP_KEY);

  // The game has let go of every key (a box opened, the page lost the
  // keyboard): the buttons forget their fingers without telling it again.
  function letGoOfButtons() {
    for (const forget of holds) forget();
  }

  coarse.addEventListener('change', fit);

  // ---- Pads, through the Gamepad API ----

  // The standard mapping's buttons: A is the bottom face button.
  const PAD_A = 0, PAD_START = 9, PAD_LEFT = 14, PAD_RIGHT = 15;
  let padFrame = 0;
  let padSent = '';

  // Every pad at once, as if one: a button is down when it is down on any,
  // and the stick is the one pushed furthest. The module applies the
  // stick's dead zone and turns the state into keys.
  function readPads() {
    const pads = navigator.getGamepads ? Array.from(navigator.getGamepads()) : [];
    const state = { any: false, left: false, right: false, stick: 0, a: false, start: false };
    for (const pad of pads) {
      if (!pad || pad.connected === false) continue;
      const down = function (n) { return n < pad.buttons.length && pad.buttons[n].pressed; };
      state.any = true;
      state.left = state.left || down(PAD_LEFT);
      state.right = state.right || down(PAD_RIGHT);
      state.a = state.a || down(PAD_A);
      state.start = state.start || down(PAD_START);
      const x = pad.axes.length > 0 && Number.isFinite(pad.axes[0]) ? pad.axes[0] : 0;
      if (Math.abs(x) > Math.abs(state.stick)) state.stick = x;
    }
    return state;
  }

  // Read once a frame while a pad is connected; a pad that goes lets go of
  // all it held.
  function pollPads() {
    padFrame = 0;
    const pad = readPads();
    const now = [pad.left, pad.right, pad.stick, pad.a, pad.start].join();
    if (running && now !== padSent) {
      padSent = now;
      const closeBox = module._ms_pad(pad.left ? 1 : 0, pad.right ? 1 : 0, pad.stick, pad.a ? 1 : 0, pad.start ? 1 : 0);
      if (boxUp) {
        if (closeBox) box.close();
      } else {
        run();
      }
    }
    if (pad.any) padFrame = requestAnimationFrame(pollPads);
  }

  function watchPads() {
    if (!padFrame) padFrame = requestAnimationFrame(pollPads);
  }
  window.addEventListener('gamepadconnected', watchPads);
  window.addEventListener('gamepaddisconnected', watchPads);

  // Text from outside (a recording's lines, its name) only ever goes in as text.
  function say(sentence) {
    problem.textContent = sentence;
    problem.hidden = false;
    fit();
  }

  function unsay() {
    problem.hidden = true;
    problem.textContent = '';
    fit();
  }

  function said() {
    return module.UTF8ToString(module._ms_said()).trim();
  }

  // Starts a game with these options, the recorder always among them;
  // returns the module's status, 0 when the game runs.
  function launch(options) {
    return module.ccall('ms_start', 'number', ['string'],
                        [options.concat(['--record', SESSION_FILE]).join('\n')]);
  }

  // Ends the game on the page, if any, and starts another: replaying this
  // recording first when there is one. A recording the game refuses is
  // named in one sentence, and a fresh game starts instead.
  function play(recording, name) {
    clearTimeout(timer);
    timer = 0;
    if (boxUp) {
      boxUp = false;
      box.close();
    }
    running = false;
    replaying = false;
    letGoOfButtons();
    padSent = '';  // a new game has heard nothing from the pad yet
    note.textContent = '';
    unsay();
    let refused = '';
    if (recording !== null) {
      module.FS.writeFile(REPLAY_FILE, recording);
      if (launch(['--replay', REPLAY_FILE]) === 0) {
        replaying = true;
        note.textContent = 'Replaying ' + name + '; the keys are yours when it ends.';
      } else {
        refused = said();
      }
    }
    if (!replaying && launch([]) !== 0) {
      say('The game cannot start: ' + said());
      return;
    }
    if (refused) say(refused);
    running = true;
    toldScore = module._ms_score();
    told.textContent = '';
    window.mothership = module;  // for the tests and the benchmark
    run();
    watchPads();
  }

  // What the page fetches is the game's own business: a recording on
  // another site is refused before anything is asked of that site.
  function fetchRecording(name) {
    if (location.protocol === 'file:') {
      return Promise.reject(new Error('A page opened from disk cannot fetch the recording ' + name +
                                      '; choose it with "Replay a recording…" or drop it on the page.'));
    }
    let url;
    try {
      url = new URL(name, location.href);
    } catch (error) {
      url = null;
    }
    if (!url || url.origin !== location.origin) {
      return Promise.reject(new Error('The recording ' + name + ' is on another site; put it beside the game' +
                                      ' and open index.html?replay=its-name.'));
    }
    // Each engine words a failed fetch its own way: the page says it once,
    // in its own words, whether the fetch failed here or in the service
    // worker, which answers for a network it cannot reach.
    const unreachable = new Error('The recording ' + name + ' could not be fetched, as the network cannot be' +
                                  ' reached; check the connection and reload the page.');
    return fetch(url, { mode: 'same-origin', credentials: 'same-origin', cache: 'no-cache' }).then(
      function (response) {
        if (response.ok) return response.text();
        if (response.headers.get(OFFLINE_HEADER)) throw unreachable;
        const status = (response.status + ' ' + response.statusText).trim();
        throw new Error('The recording ' + name + ' could not be fetched (' + status + '); put it beside' +
                        ' the game and open index.html?replay=its-name.');
      },
      function () {
        throw unreachable;
      });
  }

  function replayFile(file) {
    file.text().then(function (text) {
      play(text, file.name);
    }, function (error) {
      say('The recording ' + file.name + ' could not be read (' + error.message + '); choose it again.');
    });
  }

  // The controls hand the keyboard straight back to the game, or Space
  // would press the button again instead of starting a game.
  function control(id, action) {
    const button = document.getElementById(id);
    button.addEventListener('click', function () {
      button.blur();
      if (module) action();
    });
  }

  control('fullscreen', toggleFullscreen);
  control('replay', function () { chooser.click(); });
  chooser.addEventListener('change', function () {
    const file = chooser.files[0];
    chooser.value = '';  // the same file chosen again replays again
    chooser.blur();
    if (file) replayFile(file);
  });

  function dragsFiles(event) {
    return event.dataTransfer && Array.prototype.indexOf.call(event.dataTransfer.types, 'Files') >= 0;
  }
  window.addEventListener('dragover', function (event) {
    if (!running || !dragsFiles(event)) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
    document.body.classList.add('dropping');
  });
  window.addEventListener('dragleave', function () { document.body.classList.remove('dropping'); });
  window.addEventListener('drop', function (event) {
    document.body.classList.remove('dropping');
    if (!running || !dragsFiles(event)) return;
    event.preventDefault();
    if (event.dataTransfer.files.length > 0) replayFile(event.dataTransfer.files[0]);
  });

  // The recording so far: what the recorder still holds is written out first.
  function recording() {
    module._ms_flush();
    return module.FS.readFile(SESSION_FILE, { encoding: 'utf8' });
  }

  function twoDigits(n) {
    return String(n).padStart(2, '0');
  }

  control('save', function () {
    if (!running) return;
    const now = new Date();
    const name = 'mothership-' + now.getFullYear() + twoDigits(now.getMonth() + 1) + twoDigits(now.getDate()) +
                 '-' + twoDigits(now.getHours()) + twoDigits(now.getMinutes()) + twoDigits(now.getSeconds()) + '.sim';
    const url = URL.createObjectURL(new Blob([recording()], { type: 'text/plain' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    // Kept a while: the download reads it after the click returns.
    setTimeout(function () { URL.revokeObjectURL(url); }, 60000);
  });

  fit();
  createMothership().then(function (made) {
    module = made;
    module.state = function () { return module.UTF8ToString(module._ms_state()); };
    module.recording = recording;
    const name = new URLSearchParams(location.search).get('replay');
    if (!name) {
      play(null);
      return;
    }
    fetchRecording(name).then(function (text) {
      play(text, name);
    }, function (error) {
      play(null);
      say(error.message);
    });
  }, function (error) {
    say('The game cannot start: ' + error + '. Open it in a current browser, served over http.');
  });
})();
