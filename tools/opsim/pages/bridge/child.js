        e.LogGameInfo('child');
        report('child');
