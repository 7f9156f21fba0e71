        e.writeLocalStorage('stored text 中文');
        var read = e.readLocalStorage();
        var game = e.OpenGameWindow(1, 'http://game.example/start');
        var shown = e.GetShowType();
        report([read, typeof game, game, game + 1, typeof shown, shown,
                typeof e.closeWindow(), typeof e.LogGameInfo('line')]);
