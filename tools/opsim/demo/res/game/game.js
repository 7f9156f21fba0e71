// Blackjack against the house, played with the mouse. Pictures, sounds and data come from the
// local resource server through TLV_RES (index.html), which knows every file's name in the cache.
(function () {
  'use strict';

  var RULES = 'game/data/rules.json';
  var DECK = 'game/data/deck.json';

  var $ = function (id) { return document.getElementById(id); };
  var rules, deck;
  var pictures = {};      // card id -> address; 'back' too
  var sounds = {};        // name -> Audio
  var soundOn = true;

  var shoe = [];
  var balance = 0, bet = 0, lastBet = 0, round = 0;
  var player = [], dealer = [];
  var doubled = false;
  var phase = 'betting';  // betting, player, dealer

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

  // ---- cards -----------------------------------------------------------------------------------

  function shuffle() {
    shoe = [];
    for (var d = 0; d < rules.decks; d++) deck.cards.forEach(function (card) { shoe.push(card); });
    for (var i = shoe.length - 1; i > 0; i--) {
      var j = Math.floor(Math.random() * (i + 1));
      var t = shoe[i]; shoe[i] = shoe[j]; shoe[j] = t;
    }
    play('shuffle');
  }

  // The hand's best total; a face-down card counts only with `all`.
  function value(hand, all) {
    var total = 0, aces = 0;
    hand.forEach(function (card) {
      if (card.hidden && !all) return;
      total += Math.min(card.rank, 10);
      if (card.rank === 1) aces++;
    });
    var soft = aces > 0 && total + 10 <= 21;
    return { total: soft ? total + 10 : total, soft: soft };
  }

  function natural(hand) { return hand.length === 2 && value(hand, true).total === 21; }

  function draw(hand, element, hidden) {
    var card = Object.assign({}, shoe.pop(), { hidden: !!hidden });
    hand.push(card);
    var image = document.createElement('img');
    image.alt = '';
    image.src = hidden ? pictures.back : pictures[card.id];
    element.appendChild(image);
    // Fly in from the shoe.
    var from = $('shoe-card').getBoundingClientRect(), to = image.getBoundingClientRect();
    image.style.setProperty('--from-x', (from.left - to.left) + 'px');
    image.style.setProperty('--from-y', (from.top - to.top) + 'px');
    image.className = 'dealt';
    card.image = image;
    play('deal');
    updateShoe();
    return card;
  }

  function reveal(card) {
    card.hidden = false;
    card.image.className = 'flip';
    setTimeout(function () { card.image.src = pictures[card.id]; }, 150);
  }

  function updateShoe() { $('shoe-count').textContent = '剩余 ' + shoe.length + ' 张'; }

  function showTotals() {
    var p = value(player), d = value(dealer);
    $('player-total').textContent = player.length ? (p.soft && p.total < 21 ? (p.total - 10) + '/' + p.total : p.total) : '';
    $('player-total').className = 'total' + (p.total > 21 ? ' bust' : '');
    $('dealer-total').textContent = dealer.length ? d.total + (dealer.some(function (c) { return c.hidden; }) ? '+?' : '') : '';
    $('dealer-total').className = 'total' + (d.total > 21 ? ' bust' : '');
  }

  // ---- money -----------------------------------------------------------------------------------

  function showMoney() {
    $('balance').textContent = balance;
    $('bet').textContent = bet;
    var stack = $('bet-stack');
    stack.textContent = '';
    var left = bet, height = 0;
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
    rules.chips.forEach(function (chip) {
      $('chip-' + chip.value).disabled = phase !== 'betting' || bet + chip.value > Math.min(balance, rules.maxBet);
    });
    $('deal').disabled = phase !== 'betting' || bet < rules.minBet;
    $('clear').disabled = phase !== 'betting' || bet === 0;
    $('double').disabled = phase !== 'player' || player.length !== 2 || balance < bet;
  }

  function addChip(amount) {
    if (phase !== 'betting' || bet + amount > Math.min(balance, rules.maxBet)) return;
    bet += amount;
    play('chip');
    showMoney();
  }

  // ---- the round -------------------------------------------------------------------------------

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

  function setPhase(next) {
    phase = next;
    $('betting').hidden = phase !== 'betting';
    $('playing').hidden = phase === 'betting';
    $('hit').disabled = $('stand').disabled = phase !== 'player';
    showMoney();
  }

  function deal() {
    if (phase !== 'betting' || bet < rules.minBet || bet > balance) return;
    hideBanner();
    if (shoe.length < rules.reshuffleBelow) shuffle();
    round++;
    $('round').textContent = '第 ' + round + ' 局';
    balance -= bet;
    lastBet = bet;
    doubled = false;
    player = [];
    dealer = [];
    $('player-hand').textContent = '';
    $('dealer-hand').textContent = '';
    setPhase('dealing');
    var steps = [
      function () { draw(player, $('player-hand')); },
      function () { draw(dealer, $('dealer-hand')); },
      function () { draw(player, $('player-hand')); },
      function () { draw(dealer, $('dealer-hand'), true); }
    ];
    steps.forEach(function (step, i) {
      setTimeout(function () { step(); showTotals(); }, i * 260);
    });
    setTimeout(function () {
      if (natural(player) || natural(dealer)) {
        // A natural on either side ends the round at once.
        reveal(dealer[1]);
        setTimeout(finish, 400);
      } else {
        setPhase('player');
      }
    }, steps.length * 260 + 200);
  }

  function hit() {
    if (phase !== 'player') return;
    draw(player, $('player-hand'));
    showTotals();
    showMoney();
    var total = value(player).total;
    if (total > 21) {
      setPhase('dealer');
      setTimeout(finish, 500);
    } else if (total === 21) {
      stand();
    }
  }

  function double() {
    if (phase !== 'player' || player.length !== 2 || balance < bet) return;
    balance -= bet;
    bet *= 2;
    doubled = true;
    play('chip');
    draw(player, $('player-hand'));
    showTotals();
    if (value(player).total > 21) {
      setPhase('dealer');
      setTimeout(finish, 500);
    } else {
      stand();
    }
  }

  function stand() {
    if (phase !== 'player') return;
    setPhase('dealer');
    reveal(dealer[1]);
    showTotals();
    setTimeout(dealerTurn, 650);
  }

  function dealerTurn() {
    var d = value(dealer);
    if (d.total < 17 || (d.total === 17 && d.soft && rules.dealerHitsSoft17)) {
      draw(dealer, $('dealer-hand'));
      showTotals();
      setTimeout(dealerTurn, 650);
    } else {
      finish();
    }
  }

  function finish() {
    dealer.forEach(function (card) { if (card.hidden) reveal(card); });
    showTotals();
    var p = value(player).total, d = value(dealer).total;
    var result, paid = 0;
    if (natural(player) && !natural(dealer)) {
      paid = bet + Math.floor(bet * rules.blackjackPays);
      result = '黑杰克！';
    } else if (p > 21) {
      result = '爆牌了';
    } else if (natural(dealer) && !natural(player)) {
      result = '庄家黑杰克';
    } else if (d > 21 || p > d) {
      paid = bet * 2;
      result = d > 21 ? '庄家爆牌，你赢了' : '你赢了';
    } else if (p === d) {
      paid = bet;
      result = '平局';
    } else {
      result = '庄家赢了';
    }
    balance += paid;
    var change = paid - bet;
    banner(result, change > 0 ? '赢得 ' + change + ' 筹码' : change < 0 ? '输掉 ' + (-change) + ' 筹码' : '退回下注',
           change < 0);
    play(change > 0 ? 'win' : change < 0 ? 'lose' : 'chip');
    log('二十一点 第' + round + '局：下注 ' + bet + (doubled ? '（加倍）' : '') + '，你 ' + p + ' 点，庄家 ' + d +
        ' 点，' + result + '，余额 ' + balance);

    if (balance < rules.minBet) {
      balance += rules.loan;
      setTimeout(function () { banner('庄家借给你 ' + rules.loan + ' 筹码', '再试试手气'); showMoney(); }, 1600);
    }
    // The next round starts with the same bet, as far as the purse allows.
    bet = Math.min(lastBet, balance, rules.maxBet);
    if (bet < rules.minBet) bet = 0;
    setPhase('betting');
  }

  // ---- start -----------------------------------------------------------------------------------

  function start() {
    balance = rules.startingChips;
    $('rules-line').textContent = '庄家 17 点停牌 · 黑杰克一赔' + rules.blackjackPays;
    $('shoe-card').src = pictures.back;
    var felt = pictures.felt;
    $('table').style.backgroundImage = 'radial-gradient(ellipse at 50% 42%, rgba(255, 240, 200, 0.10), ' +
        'rgba(0, 0, 0, 0) 45%, rgba(0, 0, 0, 0.5) 100%), url("' + felt + '")';

    var chips = $('chips');
    rules.chips.forEach(function (chip) {
      var button = document.createElement('button');
      button.id = 'chip-' + chip.value;
      button.title = '加注 ' + chip.value;
      var image = document.createElement('img');
      image.src = pictures['chip' + chip.value];
      image.alt = String(chip.value);
      button.appendChild(image);
      button.addEventListener('click', function () { addChip(chip.value); });
      chips.appendChild(button);
    });
    $('clear').addEventListener('click', function () { bet = 0; showMoney(); });
    $('deal').addEventListener('click', deal);
    $('hit').addEventListener('click', hit);
    $('stand').addEventListener('click', stand);
    $('double').addEventListener('click', double);
    $('sound').addEventListener('click', function () {
      soundOn = !soundOn;
      $('sound').textContent = '声音：' + (soundOn ? '开' : '关');
    });

    shuffle();
    updateShoe();
    bet = Math.min(100, balance);
    setPhase('betting');
    banner('下注后点「发牌」', '点筹码加注，最少 ' + rules.minBet + '，最多 ' + rules.maxBet);
    $('table').style.visibility = 'visible';
    $('loading').style.display = 'none';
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
