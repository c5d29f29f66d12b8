// Makes the page an app that installs and plays offline: the service worker
// keeps this version of the site. A new version is found on the next visit;
// once its worker has taken over, the page reloads once to show it.
if ('serviceWorker' in navigator && location.protocol !== 'file:') {
  const updating = Boolean(navigator.serviceWorker.controller);
  navigator.serviceWorker.addEventListener('controllerchange', () => {
    if (updating) location.reload();
  });
  navigator.serviceWorker.register('service-worker.js').catch((e) => {
    console.warn(`mothership: no offline play, the service worker was refused: ${e}`);
  });
}
