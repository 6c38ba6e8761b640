// What the page loads after its first screen: the trace's list and the lesson's view, with the
// trace's reader they share. The first screen needs none of it, and over a slow link every byte
// before it counts.
export {LessonView} from './lesson.js';
export {TeacherView} from './teacher.js';
export {TraceReader} from './trace.js';
