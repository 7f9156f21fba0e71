// The demo operator's drive for desktops that give no input (served, and loaded by the login and
// hall pages, only when the operator runs with --demo-auto-drive). It asks the operator which
// steps are allowed and takes this page's step once: the login page fills in the account and
// clicks its "登录" button, the hall clicks "进入游戏" once the client has enabled it. A click on
// the page's own button runs the page's own handler, so the client hears the same
// window.external call that a player's click makes.
(function () {
  function step(state) {
    var account = document.getElementById('account');
    var submit = document.getElementById('submit');
    if (account && submit) {
      if (!state['sign-in'] || submit.disabled) return false;
      account.value = state.account;
      submit.click();
      return true;
    }
    var enter = document.getElementById('enter');
    if (enter) {
      if (!state.enter || enter.disabled) return false;
      enter.click();
      return true;
    }
    return true;   // a page with no step of its own: nothing to wait for
  }

  function ask() {
    var request = new XMLHttpRequest();
    request.open('GET', '/demo/auto');
    request.onload = function () {
      var state = null;
      try { state = JSON.parse(request.responseText); } catch (e) { /* asked again below */ }
      if (!state || !step(state)) setTimeout(ask, 300);
    };
    request.onerror = function () { setTimeout(ask, 1000); };
    request.send();
  }
  ask();
})();
