"""A session of keys pressed on the web page from inside it, for the page's test and its
benchmark: 3 and x in turn, each pressed once the program waits again with the page's work done
(the body's data-key-waits changes), and the cost of each from its press to that wait.

    costs = browser.execute_async_script(page_keys.SESSION, count)
"""

SESSION = """
const [count, done] = [arguments[0], arguments[arguments.length - 1]];
const keys = [{code: 'Digit3', typed: '3', modifiers: 0}, {code: 'KeyX', typed: 'x', modifiers: 0}];
const costs = [];
let pressed = 0, began = 0;
const observer = new MutationObserver(() => {
  costs.push(performance.now() - began);
  if (pressed === count) { observer.disconnect(); done(costs); return; }
  began = performance.now();
  cpointPage.run.press(keys[pressed++ % 2]);
});
observer.observe(document.body, {attributes: true, attributeFilter: ['data-key-waits']});
began = performance.now();
cpointPage.run.press(keys[pressed++ % 2]);
"""
