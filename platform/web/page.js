// The page's side of the game: the canvas, the keys, the tick loop, the
// GAME OVER box, and the recordings. The rules and the run time are in the
// module. The page always records the game in the module's memory, so that
// it can be saved at any moment; a recording given to the page is replayed
// first, and the player takes over where it ends.
'use strict';

(function () {
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d');
  const box = document.getElementById('box');
  const problem = document.getElementById('problem');
  const bar = document.getElementById('bar');
  const note = document.getElementById('note');
  const chooser = document.getElementById('replay-file');

  // Files of the module's own, in-memory file system.
  const REPLAY_FILE = '/replay.sim';
  const SESSION_FILE = '/session.sim';

  // Windows virtual-key codes of the keys the game reads; other keys pass
  // their legacy code, which is the same code for the common keys.
  const KEYS = { ArrowLeft: 37, ArrowUp: 38, ArrowRight: 39, ArrowDown: 40, KeyZ: 90 };
  const GAME_KEYS = new Set([37, 39, 90]);

  let module = null;
  let running = false;  // the module's functions need a game to act on
  let replaying = false;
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

  // The largest whole number of device pixels per game pixel that fits the
  // window, leaving the bar at the bottom and the problem at the top clear
  // of the centred canvas.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const edge = 2 * Math.max(bar.offsetHeight, problem.hidden ? 0 : problem.offsetHeight);
    const scale = Math.max(1, Math.floor(Math.min(window.innerWidth * ratio / canvas.width,
                                                  (window.innerHeight - edge) * ratio / canvas.height)));
    canvas.style.width = (canvas.width * scale / ratio) + 'px';
    canvas.style.height = (canvas.height * scale / ratio) + 'px';
  }

  function draw() {
    if (!module._ms_changed()) return;
    const width = module._ms_width(), height = module._ms_height();
    const pixels = new Uint8ClampedArray(module.HEAPU8.buffer, module._ms_pixels(), width * height * 4);
    context.putImageData(new ImageData(pixels, width, height), 0, 0);
  }

  // Runs the ticks that are due, shows the frame, and waits for the next due
  // time, which the module keeps on an absolute schedule.
  function run() {
    clearTimeout(timer);
    timer = 0;
    const wait = module._ms_advance();
    draw();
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
    document.getElementById('box-caption').textContent = module.UTF8ToString(module._ms_box_caption());
    document.getElementById('box-text').textContent = module.UTF8ToString(module._ms_box_text());
    box.showModal();
    document.getElementById('box-ok').focus();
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
    if (!running || boxUp) return;  // the box has the keys while it is up
    const code = virtualKey(event);
    if (GAME_KEYS.has(code)) event.preventDefault();
    module._ms_key(down ? 1 : 0, code, shiftState(event));
    run();
  }

  window.addEventListener('keydown', function (event) { onKey(event, true); });
  window.addEventListener('keyup', function (event) { onKey(event, false); });
  window.addEventListener('resize', fit);

  // A key released in another window or tab never reaches this page: the
  // game lets go of every key it holds, as a desktop window does.
  function keyboardLost() {
    if (!running || boxUp) return;
    module._ms_focus_lost();
    run();
  }
  window.addEventListener('blur', keyboardLost);
  document.addEventListener('visibilitychange', function () {
    if (document.hidden) keyboardLost();
  });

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
    window.mothership = module;  // for the tests and the benchmark
    run();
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
    return fetch(url, { mode: 'same-origin', credentials: 'same-origin', cache: 'no-cache' }).then(
      function (response) {
        if (response.ok) return response.text();
        const status = (response.status + ' ' + response.statusText).trim();
        throw new Error('The recording ' + name + ' could not be fetched (' + status + '); put it beside' +
                        ' the game and open index.html?replay=its-name.');
      },
      function (error) {
        throw new Error('The recording ' + name + ' could not be fetched (' + error.message + '); check' +
                        ' the connection and reload the page.');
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
