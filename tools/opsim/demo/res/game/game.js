// Blackjack against the house, played with the mouse. The table's rules and state are
// BlackjackRules (rules.js, loaded before this script); this script draws them, plays the sounds
// and keeps the state in the page's storage, so that a reload continues the same table. Pictures,
// sounds and data come from the local resource server through TLV_RES (index.html), which knows
// every file's name in the cache.
(function () {
  'use strict';

  var R = window.BlackjackRules;
  var RULES = 'game/data/rules.json';
  var DECK = 'game/data/deck.json';
  // The table's state (BlackjackRules.Table snapshot), and whether the first-run guide is done.
  var STATE_KEY = 'tlv.blackjack.table';
  var GUIDE_KEY = 'tlv.blackjack.guided';

  var $ = function (id) { return document.getElementById(id); };
  var rules, deck, table;
  var pictures = {};      // card id -> address; 'back' too
  var sounds = {};        // name -> Audio
  var soundOn = true;
  // The hands as shown, which trail the table's while a hand is being played out on screen.
  var shown = { player: [], dealer: [] };
  var busy = false;       // events are being shown: no action until they end
  // The purse and the shoe as shown while events are shown: the table's own already tell how the
  // hand ends and how many cards the dealer draws.
  var shownBalance = null, shownShoe = null;
  var guided = false;

  function getJson(name) {
    var url = TLV_RES.url(name);
    if (!url) return Promise.reject(new Error('清单里没有 ' + name));
    return fetch(url).then(function (reply) {
      if (!reply.ok) throw new Error('读不到 ' + name);
      return reply.json();
    });
  }

  function preload(name) {
    return new Promise(function (resolve, reject) {
      var url = TLV_RES.url(name);
      if (!url) return reject(new Error('清单里没有 ' + name));
      var image = new Image();
      image.onload = function () { resolve(url); };
      image.onerror = function () { reject(new Error('读不到 ' + name)); };
      image.src = url;
    });
  }

  function play(name) {
    var sound = sounds[name];
    if (!soundOn || !sound) return;
    try {
      sound.currentTime = 0;
      var playing = sound.play();
      if (playing && playing.catch) playing.catch(function () {});
    } catch (e) { /* a table without sound is still a table */ }
  }

  // Tells the client one line for its log, when the page runs inside it.
  function log(text) {
    try {
      if (window.external && typeof window.external.LogGameInfo === 'function') window.external.LogGameInfo(text);
    } catch (e) { /* outside the client */ }
  }

  // ---- storage ---------------------------------------------------------------------------------

  function readStored(key) {
    try {
      return window.localStorage.getItem(key);
    } catch (e) {
      return null;   // storage refused: the table lasts as long as the page
    }
  }

  function writeStored(key, value) {
    try {
      window.localStorage.setItem(key, value);
    } catch (e) { /* as above */ }
  }

  // The table of the last visit, or a new one.
  function openTable() {
    var saved = null;
    try {
      saved = JSON.parse(readStored(STATE_KEY));
    } catch (e) { /* unreadable: a new table */ }
    var restored = saved ? R.Table.restore(rules, deck.cards, saved) : null;
    if (restored) return restored;
    var fresh = new R.Table(rules, deck.cards);
    fresh.shuffle([]);
    return fresh;
  }

  // Stores the table after every action, before it is shown: a reload in the middle of a hand's
  // cards shows the hand as it ended. The page that frames the game hears the purse and the
  // day's counts, for the operator's pages.
  function save() {
    writeStored(STATE_KEY, JSON.stringify(table.snapshot()));
    if (window.parent === window || !document.referrer) return;
    try {
      window.parent.postMessage({ type: 'tlv-blackjack', balance: table.balance, tasks: table.tasks },
                                new URL(document.referrer).origin);
    } catch (e) { /* no parent to tell */ }
  }

  // ---- cards -----------------------------------------------------------------------------------

  function cardImage(card, fly) {
    var image = document.createElement('img');
    image.alt = '';
    image.src = card.hidden ? pictures.back : pictures[card.id];
    if (fly) {
      // Fly in from the shoe.
      var from = $('shoe-card').getBoundingClientRect();
      image.className = 'dealt';
      image.style.visibility = 'hidden';
      requestAnimationFrame(function () {
        var to = image.getBoundingClientRect();
        image.style.setProperty('--from-x', (from.left - to.left) + 'px');
        image.style.setProperty('--from-y', (from.top - to.top) + 'px');
        image.style.visibility = '';
      });
    }
    return image;
  }

  function handElement(side) { return $(side === 'player' ? 'player-hand' : 'dealer-hand'); }

  // Shows the table's hands as they are, without movement (a start, a reload).
  function showHands() {
    ['player', 'dealer'].forEach(function (side) {
      shown[side] = table[side].map(function (card) { return { id: card.id, rank: card.rank, hidden: card.hidden }; });
      var element = handElement(side);
      element.textContent = '';
      shown[side].forEach(function (card) { element.appendChild(cardImage(card, false)); });
    });
    showTotals();
  }

  function showTotals() {
    var p = R.handValue(shown.player, true).total, d = R.handValue(shown.dealer, false).total;
    $('player-total').textContent = R.playerLabel(shown.player);
    $('player-total').className = 'total' + (p > 21 ? ' bust' : '');
    $('dealer-total').textContent = R.dealerLabel(shown.dealer);
    $('dealer-total').className = 'total' + (d > 21 ? ' bust' : '');
  }

  function showShoe() { $('shoe-count').textContent = '剩余 ' + (busy ? shownShoe : table.shoe.length) + ' 张'; }

  function showRound() {
    // Between hands: the number of the next one.
    var between = table.phase === 'betting' && !busy;
    $('round').textContent = '第 ' + (between ? table.round + 1 : table.round) + ' 局';
  }

  // ---- money -----------------------------------------------------------------------------------

  function showMoney() {
    var inHand = table.phase === 'player' || busy;
    var amount = inHand ? table.stake : table.bet;
    $('balance').textContent = busy ? shownBalance : table.balance;
    $('bet').textContent = amount;
    var stack = $('bet-stack');
    stack.textContent = '';
    var left = amount, height = 0;
    rules.chips.slice().reverse().forEach(function (chip) {
      while (left >= chip.value && height < 8) {
        var image = document.createElement('img');
        image.src = pictures['chip' + chip.value];
        image.style.top = (12 - height * 6) + 'px';
        stack.appendChild(image);
        left -= chip.value;
        height++;
      }
    });
    var betting = table.phase === 'betting' && !busy;
    rules.chips.forEach(function (chip) { $('chip-' + chip.value).disabled = !betting || !table.canAdd(chip.value); });
    $('deal').disabled = !betting || !table.canDeal();
    $('clear').disabled = !betting || table.bet === 0;
    $('betting').hidden = !betting;
    $('playing').hidden = betting;
    var playing = table.phase === 'player' && !busy;
    $('hit').disabled = $('stand').disabled = !playing;
    $('double').disabled = !playing || !table.canDouble();
  }

  // ---- the day's tasks -------------------------------------------------------------------------

  function showTasks(justDone) {
    var list = $('tasks-list');
    list.textContent = '';
    R.taskItems(document, table.taskProgress(), justDone).forEach(function (item) { list.appendChild(item); });
  }

  // ---- banner and guide ------------------------------------------------------------------------

  function banner(title, detail, losing) {
    var element = $('banner');
    element.innerHTML = '';
    element.appendChild(document.createTextNode(title));
    if (detail) {
      var small = document.createElement('small');
      small.textContent = detail;
      element.appendChild(small);
    }
    element.className = 'banner show' + (losing ? ' lose' : '');
  }

  function hideBanner() { $('banner').className = 'banner'; }

  // The first-run guide: one bubble at a time, over the control that the player's next step
  // takes, worded for where the player is. It ends with the first hand played out, or on "不再提示".
  function guideStep() {
    if (guided || busy) return null;
    if (table.phase === 'betting') {
      if (!table.canDeal()) {
        return { target: 'chips', step: 1, title: '点筹码下注',
                 text: '每点一枚加一注，最少 ' + rules.minBet + '，最多 ' + table.betLimit() + '；下好注再点「发牌」。' };
      }
      return { target: 'deal', step: 1, title: '点「发牌」开局',
               text: '桌上已下注 ' + table.bet + '。想多下就点筹码加注，「清除」重新下注。' };
    }
    var dealerUp = R.dealerLabel(shown.dealer).replace('+?', '');
    var text = '你 ' + R.playerLabel(shown.player) + ' 点，庄家明牌 ' + dealerUp + ' 点。「要牌」再拿一张，超过 21 点就输；' +
               '「停牌」由庄家翻牌补到 17 点。';
    if (table.canDouble()) text += '头两张还能「加倍」：下注翻倍，只再拿一张。';
    return { target: 'hit', step: 2, title: '要牌还是停牌', text: text };
  }

  function showGuide() {
    var element = $('guide');
    var step = guideStep();
    if (!step) {
      element.hidden = true;
      return;
    }
    $('guide-step').textContent = '第 ' + step.step + ' 步，共 2 步';
    $('guide-title').textContent = step.title;
    $('guide-text').textContent = step.text;
    element.hidden = false;
    // Above the control, its arrow at the control's middle, inside the window.
    var target = $(step.target).getBoundingClientRect();
    var width = element.offsetWidth, height = element.offsetHeight;
    var middle = target.left + target.width / 2;
    var left = Math.max(8, Math.min(window.innerWidth - width - 8, middle - width / 2));
    element.style.left = left + 'px';
    element.style.top = (target.top - height - 14) + 'px';
    element.style.setProperty('--arrow-x', (middle - left) + 'px');
  }

  function endGuide() {
    guided = true;
    writeStored(GUIDE_KEY, '1');
    showGuide();
  }

  function refresh() {
    showMoney();
    showRound();
    showShoe();
    showGuide();
  }

  // ---- showing what an action did --------------------------------------------------------------

  var PAUSE = { shuffle: 300, card: 260, dealerCard: 650, reveal: 420, settle: 450, loan: 1600 };

  // Shows the events of one action in order, then lets the player act again.
  function perform(events) {
    if (!events) return;
    save();
    // Shown from here: the purse with the stake taken; the shoe as it was (shownShoe).
    var settle = events.filter(function (event) { return event.type === 'settle'; })[0];
    shownBalance = settle ? settle.balance - settle.result.paid : table.balance;
    busy = true;
    hideBanner();
    refresh();
    var delay = 0, dealerTurn = false;
    events.forEach(function (event) {
      if (event.type === 'reveal') dealerTurn = true;
      delay += event.type === 'card' ? (event.to === 'dealer' && dealerTurn ? PAUSE.dealerCard : PAUSE.card)
                                      : PAUSE[event.type];
      setTimeout(function () { showEvent(event); }, delay);
    });
    setTimeout(function () {
      busy = false;
      shownShoe = table.shoe.length;
      refresh();
    }, delay + 60);
  }

  function showEvent(event) {
    switch (event.type) {
      case 'shuffle':
        shownShoe = rules.decks * deck.cards.length;
        play('shuffle');
        break;
      case 'card':
        shownShoe--;
        shown[event.to].push(event.card);
        handElement(event.to).appendChild(cardImage(event.card, true));
        play('deal');
        showTotals();
        break;
      case 'reveal': {
        shown.dealer[event.index] = event.card;
        var image = handElement('dealer').children[event.index];
        if (image) {
          image.className = 'flip';
          setTimeout(function () { image.src = pictures[event.card.id]; }, 150);
        }
        showTotals();
        break;
      }
      case 'settle':
        shownBalance = event.balance;
        settled(event.result);
        break;
      case 'loan':
        shownBalance = event.balance;
        banner('庄家借给你 ' + event.amount + ' 筹码', '再试试手气');
        break;
    }
    showShoe();
    showMoney();
  }

  function settled(result) {
    var change = result.change;
    banner(result.title, change > 0 ? '赢得 ' + change + ' 筹码' : change < 0 ? '输掉 ' + (-change) + ' 筹码' : '退回下注',
           change < 0);
    play(change > 0 ? 'win' : change < 0 ? 'lose' : 'chip');
    log('二十一点 第' + table.round + '局：下注 ' + table.stake + (table.doubled ? '（加倍）' : '') + '，你 ' +
        result.playerTotal + ' 点，庄家 ' + result.dealerTotal + ' 点，' + result.title + '，余额 ' + table.balance);
    var before = taskCounts;
    taskCounts = countsNow();
    showTasks(Object.keys(taskCounts).filter(function (id) { return taskCounts[id] && !before[id]; }));
    if (!guided) endGuide();
  }

  // Which tasks are done now, by id.
  var taskCounts = {};
  function countsNow() {
    var done = {};
    table.taskProgress().forEach(function (task) { done[task.id] = task.done; });
    return done;
  }

  // ---- actions ---------------------------------------------------------------------------------

  function deal() {
    if (busy || !table.canDeal()) return;
    ['player', 'dealer'].forEach(function (side) { shown[side] = []; handElement(side).textContent = ''; });
    showTotals();
    perform(table.deal());
  }

  function act(name) {
    return function () {
      if (!busy) perform(table[name]());
    };
  }

  // The table's keys, as the buttons' titles say: a chip's number bets it, Enter or space deals,
  // H hits, S stands, D doubles, Backspace clears the bet, Esc ends the guide. A key presses its
  // button only while the button could be clicked.
  var KEYS = { 'Enter': 'deal', ' ': 'deal', 'h': 'hit', 's': 'stand', 'd': 'double', 'Backspace': 'clear',
               'Escape': 'guide-close' };

  function onKey(event) {
    if (event.ctrlKey || event.altKey || event.metaKey) return;
    var key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
    var id = KEYS[key];
    var chip = /^[1-9]$/.test(key) ? rules.chips[+key - 1] : null;
    if (chip) id = 'chip-' + chip.value;
    var button = id ? $(id) : null;
    if (!button || button.disabled || button.offsetParent === null) return;
    // Taken here, so a focused button does not also take Enter or space as its own click.
    event.preventDefault();
    button.click();
  }

  // ---- start -----------------------------------------------------------------------------------

  function start() {
    table = openTable();
    shownShoe = table.shoe.length;
    guided = readStored(GUIDE_KEY) === '1';
    $('rules-line').textContent = '庄家 17 点停牌 · 黑杰克一赔' + rules.blackjackPays;
    $('shoe-card').src = pictures.back;
    var felt = pictures.felt;
    $('table').style.backgroundImage = 'radial-gradient(ellipse at 50% 42%, rgba(255, 240, 200, 0.10), ' +
        'rgba(0, 0, 0, 0) 45%, rgba(0, 0, 0, 0.5) 100%), url("' + felt + '")';

    var chips = $('chips');
    rules.chips.forEach(function (chip) {
      var button = document.createElement('button');
      button.id = 'chip-' + chip.value;
      button.title = '加注 ' + chip.value + '（键 ' + (rules.chips.indexOf(chip) + 1) + '）';
      var image = document.createElement('img');
      image.src = pictures['chip' + chip.value];
      image.alt = String(chip.value);
      button.appendChild(image);
      button.addEventListener('click', function () {
        if (busy || !table.addChip(chip.value)) return;
        play('chip');
        save();
        refresh();
      });
      chips.appendChild(button);
    });
    $('clear').addEventListener('click', function () {
      if (busy || !table.clearBet()) return;
      save();
      refresh();
    });
    $('deal').addEventListener('click', deal);
    $('hit').addEventListener('click', act('hit'));
    $('stand').addEventListener('click', act('stand'));
    $('double').addEventListener('click', act('double'));
    $('guide-close').addEventListener('click', endGuide);
    $('sound').addEventListener('click', function () {
      soundOn = !soundOn;
      $('sound').textContent = '声音：' + (soundOn ? '开' : '关');
    });
    window.addEventListener('resize', showGuide);
    document.addEventListener('keydown', onKey);

    showHands();
    taskCounts = countsNow();
    showTasks([]);
    save();
    refresh();
    $('table').style.visibility = 'visible';
    $('loading').style.display = 'none';
    if (table.phase === 'player') {
      banner('继续上一局', '你的牌和下注都还在');
    } else if (table.round > 0 && guided) {
      banner('欢迎回来', '筹码 ' + table.balance + '，接着玩吧');
    }
    if (table.round > 0) setTimeout(hideBanner, 2400);
    // The guide places itself by the controls' places, which the fonts can still move.
    setTimeout(showGuide, 300);
  }

  Promise.all([getJson(RULES), getJson(DECK)]).then(function (data) {
    rules = data[0];
    deck = data[1];
    var wanted = [['back', deck.back], ['felt', rules.felt]];
    deck.cards.forEach(function (card) { wanted.push([card.id, card.picture]); });
    rules.chips.forEach(function (chip) { wanted.push(['chip' + chip.value, chip.picture]); });
    Object.keys(rules.sounds).forEach(function (name) {
      var url = TLV_RES.url(rules.sounds[name]);
      if (url) sounds[name] = new Audio(url);
    });
    return Promise.all(wanted.map(function (pair) {
      return preload(pair[1]).then(function (url) { pictures[pair[0]] = url; });
    }));
  }).then(start).catch(function (error) {
    TLV_RES.fail('牌桌没能摆好', String(error && error.message || error) + '。');
  });
})();
