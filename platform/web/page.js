// The page's side of the game: the canvas, the keys, the tick loop and the
// GAME OVER box. The rules and the run time are in the module.
'use strict';

(function () {
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d');
  const box = document.getElementById('box');
  const problem = document.getElementById('problem');

  // Windows virtual-key codes of the keys the game reads; other keys pass
  // their legacy code, which is the same code for the common keys.
  const KEYS = { ArrowLeft: 37, ArrowUp: 38, ArrowRight: 39, ArrowDown: 40, KeyZ: 90 };
  const GAME_KEYS = new Set([37, 39, 90]);

  let game = null;
  let timer = 0;
  // From showModal until the close event: the dialog is no longer open
  // before that event arrives, but the module learns of it only then.
  let boxUp = false;

  function virtualKey(event) {
    if (event.code in KEYS) return KEYS[event.code];
    return event.keyCode || 0;
  }

  function shiftState(event) {
    return (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0);
  }

  // The largest whole number of device pixels per game pixel that fits the window.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const scale = Math.max(1, Math.floor(Math.min(window.innerWidth * ratio / canvas.width,
                                                  window.innerHeight * ratio / canvas.height)));
    canvas.style.width = (canvas.width * scale / ratio) + 'px';
    canvas.style.height = (canvas.height * scale / ratio) + 'px';
  }

  function draw() {
    if (!game._ms_changed()) return;
    const width = game._ms_width(), height = game._ms_height();
    const pixels = new Uint8ClampedArray(game.HEAPU8.buffer, game._ms_pixels(), width * height * 4);
    context.putImageData(new ImageData(pixels, width, height), 0, 0);
  }

  // Runs the ticks that are due, shows the frame, and waits for the next due
  // time, which the module keeps on an absolute schedule.
  function run() {
    clearTimeout(timer);
    timer = 0;
    const wait = game._ms_advance();
    draw();
    if (game._ms_box_open()) {
      openBox();
    } else if (wait >= 0) {
      timer = setTimeout(run, Math.ceil(wait));
    }
  }

  function openBox() {
    if (boxUp) return;
    boxUp = true;
    document.getElementById('box-caption').textContent = game.UTF8ToString(game._ms_box_caption());
    document.getElementById('box-text').textContent = game.UTF8ToString(game._ms_box_text());
    box.showModal();
    document.getElementById('box-ok').focus();
  }

  // OK, Return, Space, Escape or a click: the rules go on.
  box.addEventListener('close', function () {
    boxUp = false;
    game._ms_box_close();
    draw();
    if (game._ms_box_open()) {
      openBox();
    } else {
      run();
    }
  });

  function onKey(event, down) {
    if (!game || boxUp) return;  // the box has the keys while it is up
    const code = virtualKey(event);
    if (GAME_KEYS.has(code)) event.preventDefault();
    game._ms_key(down ? 1 : 0, code, shiftState(event));
    run();
  }

  window.addEventListener('keydown', function (event) { onKey(event, true); });
  window.addEventListener('keyup', function (event) { onKey(event, false); });
  window.addEventListener('resize', fit);

  function fail(message) {
    problem.textContent = message;
    problem.hidden = false;
  }

  fit();
  createMothership().then(function (module) {
    if (module._ms_start() !== 0) {
      fail('The game cannot start: ' + module.UTF8ToString(module._ms_error()));
      return;
    }
    game = module;
    window.mothership = module;  // for the tests and the benchmark
    draw();
    canvas.focus();
  }, function (error) {
    fail('The game cannot start: ' + error + '. Open it in a current browser, served over http.');
  });
})();
