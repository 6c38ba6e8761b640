// The page: one run of the PC at a time on its screen, started with the options chosen (the
// adapter, the driver file there or not; also from the address, ?adapter=none&driver=absent),
// the teacher's view beside it, and the exit status when the program ends.
'use strict';

// The canvas holds the widest picture (text mode's 720) and the tallest (graphics' 480).
const kLargestPicture = {width: 720, height: 480};

const screen = document.getElementById('screen');
const frame = document.getElementById('screen-frame');
const endedBox = document.getElementById('ended');
const statusText = document.getElementById('status');
const messages = document.getElementById('messages');
const adapterChoice = document.getElementById('adapter');
const driverChoice = document.getElementById('driver');
const teacher = new TeacherView(document.getElementById('trace'), document.getElementById('replay'),
                                document.getElementById('replay-button'),
                                document.getElementById('replay-state'));
const driverFile = fetch('EGAVGA.BGI').then(r => r.ok ? r.arrayBuffer() : Promise.reject(r.status))
                       .then(b => new Uint8Array(b));
let run = null;
let keyWaits = 0;

// The largest whole scale of the PC's picture the frame's width and the window's height hold.
function layOut() {
  if (run?.ended) return;  // a new size would clear the screen the program ended on
  const ratio = window.devicePixelRatio || 1;
  const room = {width: frame.clientWidth * ratio, height: (window.innerHeight - 24) * ratio};
  const scale = Math.max(1, Math.floor(Math.min(room.width / kLargestPicture.width,
                                                room.height / kLargestPicture.height)));
  const width = kLargestPicture.width * scale, height = kLargestPicture.height * scale;
  if (screen.width === width && screen.height === height) return;
  screen.width = width;
  screen.height = height;
  screen.style.width = `${width / ratio}px`;
  screen.style.height = `${height / ratio}px`;
  run?.relaidOut();
}

async function start() {
  if (run && !run.ended) run.stop();
  endedBox.hidden = true;
  messages.textContent = '';
  teacher.reset();
  keyWaits = 0;
  document.body.dataset.state = 'starting';
  const withDriver = driverChoice.checked;
  const thisRun = new PcRun(screen, {
    adapter: adapterChoice.value,
    driverFile: withDriver ? await driverFile : null,
    onKeyWait: r => {
      if (r !== run) return;
      // The page's clock starts when the page is asked for: this is the time to the first screen.
      if (keyWaits++ === 0) document.body.dataset.firstScreenMs = Math.round(performance.now());
      document.body.dataset.keyWaits = keyWaits;
      document.body.dataset.state = 'running';
      teacher.update(r.readRecording('trace.txt'));
    },
    onExit: status => {
      if (thisRun !== run) return;  // a run the page stopped to start another
      teacher.update(thisRun.readRecording('trace.txt'));
      statusText.textContent = status;
      endedBox.hidden = false;
      document.body.dataset.state = 'ended';
      document.body.dataset.status = status;
      document.getElementById('again').focus();
    },
    onMessage: text => {
      if (thisRun !== run) return;
      const line = document.createElement('div');
      line.textContent = text;
      messages.append(line);
    },
  });
  run = thisRun;
  layOut();
  screen.focus();
  await thisRun.start();
}

screen.addEventListener('keydown', event => {
  if (event.metaKey) return;  // the desktop's own shortcuts
  event.preventDefault();  // every other key is the PC's: F1, Tab, Ctrl+R and all
  run?.keyDown(event);
});
screen.addEventListener('mousedown', () => screen.focus());
document.getElementById('again').addEventListener('click', start);
document.getElementById('start-options').addEventListener('submit', event => {
  event.preventDefault();
  start();
});
window.addEventListener('resize', layOut);

const asked = new URLSearchParams(location.search);
if (['vga', 'ega', 'none'].includes(asked.get('adapter'))) adapterChoice.value = asked.get('adapter');
if (asked.get('driver') === 'absent') driverChoice.checked = false;
start();
